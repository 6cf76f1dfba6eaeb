#pragma once
// The archive list's view: a tree view without branches whose drag hands over files the
// window extracts first (a member is only a file once it has been written), so the drag
// itself starts when they are.
//
// The list selects rows, never columns, so its header is given a selection of its own that
// stays empty: the header asks, for every section it paints, whether the whole column is
// selected, and Qt answers that by asking each selected row for its flags, which at a
// million rows selected costs several milliseconds a section at every repaint (each key
// typed into the filter box).
#include <QTreeView>
#include <functional>

class QItemSelectionModel;
class QMimeData;

class ZipListView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    // What a drag of the selected rows starts instead of dragging at once: the owner writes
    // the members, then hands their data to RunDrag.
    void SetDragStart(std::function<void()> fnStart) { m_fnDragStart = std::move(fnStart); }
    // Drags pData (taking it) out of the list; returns when it was dropped or cancelled.
    void RunDrag(QMimeData* pData);

    void setSelectionModel(QItemSelectionModel* pSelection) override;

protected:
    void startDrag(Qt::DropActions eActions) override;

private:
    std::function<void()> m_fnDragStart;
    QItemSelectionModel* m_pHeaderSelection = nullptr;  // the header's, always empty
};

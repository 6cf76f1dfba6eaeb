#pragma once
// The archive list's view: a tree view without branches whose drag hands over files the
// window extracts first (a member is only a file once it has been written), so the drag
// itself starts when they are.
#include <QTreeView>
#include <functional>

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

protected:
    void startDrag(Qt::DropActions eActions) override;

private:
    std::function<void()> m_fnDragStart;
};

#pragma once
// The archive list's view: a tree view without branches whose drag hands over files the
// window extracts first (a member is only a file once it has been written).
#include <QTreeView>
#include <functional>

class QMimeData;

class ZipListView : public QTreeView
{
    Q_OBJECT
public:
    using QTreeView::QTreeView;

    // Makes the data for a drag of the selected rows; null cancels the drag.
    void SetDragData(std::function<QMimeData*()> fnData) { m_fnDragData = std::move(fnData); }

protected:
    void startDrag(Qt::DropActions eActions) override;

private:
    std::function<QMimeData*()> m_fnDragData;
};

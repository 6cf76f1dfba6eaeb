#include "app/ZipListView.h"

#include <QDrag>
#include <QMimeData>

void ZipListView::startDrag(Qt::DropActions eActions)
{
    if (!m_fnDragData || !(eActions & Qt::CopyAction))
        return;
    QMimeData* pData = m_fnDragData();
    if (!pData)
        return;
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // The files stay ours: the target copies them.
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
}

#include "app/ZipListView.h"

#include <QDrag>
#include <QMimeData>

void ZipListView::startDrag(Qt::DropActions eActions)
{
    if (m_fnDragStart && (eActions & Qt::CopyAction))
        m_fnDragStart();
}

void ZipListView::RunDrag(QMimeData* pData)
{
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // The files stay ours: the target copies them.
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
}

#include "app/ZipListView.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>

void ZipListView::startDrag(Qt::DropActions eActions)
{
    if (!m_fnDragData || !(eActions & Qt::CopyAction))
        return;
    QMimeData* pData = m_fnDragData();
    if (!pData)
        return;
    // The button let go while the members were written: there is nothing to drop any more.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        delete pData;
        return;
    }
    auto* pDrag = new QDrag(this);
    pDrag->setMimeData(pData);
    // The files stay ours: the target copies them.
    pDrag->exec(Qt::CopyAction, Qt::CopyAction);
}

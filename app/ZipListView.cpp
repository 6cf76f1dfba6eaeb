#include "app/ZipListView.h"

#include <QDrag>
#include <QHeaderView>
#include <QItemSelectionModel>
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

void ZipListView::setSelectionModel(QItemSelectionModel* pSelection)
{
    // QTreeView hands the view's selection to the header as well; the header keeps its own.
    QTreeView::setSelectionModel(pSelection);
    // No model (the window going): there is nothing to select.
    if (!model())
        return;
    if (!m_pHeaderSelection || m_pHeaderSelection->model() != model()) {
        QItemSelectionModel* pOld = m_pHeaderSelection;
        m_pHeaderSelection = new QItemSelectionModel(model(), this);
        header()->setSelectionModel(m_pHeaderSelection);
        delete pOld;
    } else {
        header()->setSelectionModel(m_pHeaderSelection);
    }
}

#include "platform/folderbrowse/FolderTree.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

namespace tarnflbr {

namespace {
constexpr int kPathRole = Qt::UserRole;
constexpr int kFilledRole = Qt::UserRole + 1;

QString AbsoluteFolder(const QString& sPath)
{
    return QDir::cleanPath(QFileInfo(sPath).absoluteFilePath());
}

// True when sPath is sTop or lies below it.
bool IsWithin(const QString& sPath, const QString& sTop)
{
    if (sPath == sTop)
        return true;
    const QString sPrefix = sTop.endsWith(QLatin1Char('/')) ? sTop : sTop + QLatin1Char('/');
    return sPath.startsWith(sPrefix);
}
} // namespace

FolderTree::FolderTree(QWidget* pParent) : QTreeWidget(pParent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAnimated(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    m_oFolderIcon = m_oIcons.icon(QAbstractFileIconProvider::Folder);
    m_oCollator.setCaseSensitivity(Qt::CaseInsensitive);

    const QString sHome = AbsoluteFolder(QDir::homePath());
    if (sHome != QDir::rootPath())
        AddTop(sHome, sHome, QAbstractFileIconProvider::Folder);
    AddTop(QDir::rootPath(), QDir::rootPath(), QAbstractFileIconProvider::Drive);

    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* pItem) { Fill(pItem); });
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) {
        // A copy: the handler may end the capture, which clears m_fnSelection.
        if (auto fn = m_fnSelection; pCurrent && fn)
            fn(ItemPath(pCurrent));
    });
}

void FolderTree::SetSelectionHandler(std::function<void(const QString&)> fnHandler)
{
    m_fnSelection = std::move(fnHandler);
}

void FolderTree::SetEscapeHandler(std::function<void()> fnHandler)
{
    m_fnEscape = std::move(fnHandler);
}

QString FolderTree::ItemPath(const QTreeWidgetItem* pItem)
{
    return pItem ? pItem->data(0, kPathRole).toString() : QString();
}

bool FolderTree::IsFilled(const QTreeWidgetItem* pItem)
{
    return pItem && pItem->data(0, kFilledRole).toBool();
}

QString FolderTree::CurrentPath() const
{
    return ItemPath(currentItem());
}

QTreeWidgetItem* FolderTree::AddTop(const QString& sPath, const QString& sText,
                                    QAbstractFileIconProvider::IconType eIcon)
{
    QTreeWidgetItem* pItem = NewItem(sPath, sText);
    pItem->setIcon(0, m_oIcons.icon(eIcon));
    addTopLevelItem(pItem);
    return pItem;
}

QTreeWidgetItem* FolderTree::NewItem(const QString& sPath, const QString& sName) const
{
    auto* pItem = new QTreeWidgetItem(QStringList{sName});
    pItem->setData(0, kPathRole, sPath);
    pItem->setIcon(0, m_oFolderIcon);
    // Whether a folder has subfolders is only known once it is listed.
    pItem->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return pItem;
}

void FolderTree::Fill(QTreeWidgetItem* pItem)
{
    if (IsFilled(pItem))
        return;
    const QString sPath = ItemPath(pItem);
    // Without QDir::Hidden, folders whose names start with '.' stay out.
    QFileInfoList vEntries = QDir(sPath).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(vEntries.begin(), vEntries.end(), [this](const QFileInfo& a, const QFileInfo& b) {
        return m_oCollator.compare(a.fileName(), b.fileName()) < 0;
    });
    QList<QTreeWidgetItem*> vChildren;
    vChildren.reserve(vEntries.size());
    for (const QFileInfo& oEntry : vEntries)
        vChildren.append(NewItem(AbsoluteFolder(oEntry.absoluteFilePath()), oEntry.fileName()));
    pItem->addChildren(vChildren);
    pItem->setData(0, kFilledRole, true);
    pItem->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem* FolderTree::ChildNamed(QTreeWidgetItem* pParent, const QString& sName)
{
    Fill(pParent);
    int nInsertAt = pParent->childCount();
    for (int i = 0; i < pParent->childCount(); ++i) {
        QTreeWidgetItem* pChild = pParent->child(i);
        const QString sChild = pChild->text(0);
        if (sChild == sName)
            return pChild;
        if (nInsertAt == pParent->childCount() && m_oCollator.compare(sName, sChild) < 0)
            nInsertAt = i;
    }
    // A folder the listing left out (hidden) or one made after the listing.
    QString sPath = ItemPath(pParent);
    if (!sPath.endsWith(QLatin1Char('/')))
        sPath += QLatin1Char('/');
    QTreeWidgetItem* pChild = NewItem(sPath + sName, sName);
    pParent->insertChild(nInsertAt, pChild);
    return pChild;
}

bool FolderTree::SelectPath(const QString& sPath, bool bExpand)
{
    if (sPath.isEmpty())
        return false;
    const QString sFolder = AbsoluteFolder(sPath);
    if (!QFileInfo(sFolder).isDir())
        return false;

    // The most specific top: the home folder when the path lies in it, else '/'.
    QTreeWidgetItem* pItem = nullptr;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* pTop = topLevelItem(i);
        if (IsWithin(sFolder, ItemPath(pTop)) && (!pItem || ItemPath(pTop).size() > ItemPath(pItem).size()))
            pItem = pTop;
    }
    if (!pItem)
        return false;

    const QString sRest = sFolder.mid(ItemPath(pItem).size());
    const QStringList vNames = sRest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& sName : vNames) {
        pItem->setExpanded(true);
        pItem = ChildNamed(pItem, sName);
    }
    if (bExpand)
        pItem->setExpanded(true);
    setCurrentItem(pItem);
    // An opened folder goes to the middle, so that its subfolders show below it.
    scrollToItem(pItem, bExpand ? QAbstractItemView::PositionAtCenter : QAbstractItemView::EnsureVisible);
    // Centring also centres the whole column sideways, which cuts off the tree's left edge
    // when a long name makes the column wide: stay at the left edge while the folder's own
    // name fits from there, else start at the folder.
    QScrollBar* pSideways = horizontalScrollBar();
    pSideways->setValue(0);
    const int iLeft = visualItemRect(pItem).left();
    if (iLeft + sizeHintForIndex(indexFromItem(pItem)).width() > viewport()->width())
        pSideways->setValue(std::max(0, iLeft - indentation()));
    return true;
}

void FolderTree::keyPressEvent(QKeyEvent* pEvent)
{
    if (pEvent->key() == Qt::Key_Escape && pEvent->modifiers() == Qt::NoModifier && m_fnEscape) {
        pEvent->accept();
        auto fn = m_fnEscape; // the host's Unload clears m_fnEscape
        fn();
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}

} // namespace tarnflbr

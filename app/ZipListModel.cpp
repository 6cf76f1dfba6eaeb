#include "app/ZipListModel.h"

#include "shell/cImageList.h"

ZipListModel::ZipListModel(const cImageList& ilsIcons, QObject* pParent)
    : QAbstractTableModel(pParent), m_ilsIcons(ilsIcons)
{
}

void ZipListModel::SetHeaders(const std::array<QString, kColumnCount>& sHeaders)
{
    m_sHeaders = sHeaders;
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void ZipListModel::Clear()
{
    if (m_vItems.empty())
        return;
    beginResetModel();
    m_vItems.clear();
    m_vItems.shrink_to_fit();
    endResetModel();
}

void ZipListModel::Append(std::vector<ZipListItem>&& vItems)
{
    if (vItems.empty())
        return;
    const int nFirst = Count();
    beginInsertRows(QModelIndex(), nFirst, nFirst + static_cast<int>(vItems.size()) - 1);
    if (m_vItems.empty())
        m_vItems = std::move(vItems);
    else
        m_vItems.insert(m_vItems.end(), std::make_move_iterator(vItems.begin()),
                        std::make_move_iterator(vItems.end()));
    endInsertRows();
}

int ZipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Count();
}

int ZipListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ZipListModel::data(const QModelIndex& index, int iRole) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    const ZipListItem& item = m_vItems[static_cast<size_t>(index.row())];
    switch (iRole) {
    case Qt::DisplayRole:
        return index.column() == 0 ? item.sText : item.sSubItems[static_cast<size_t>(index.column() - 1)];
    case Qt::DecorationRole:
        if (index.column() == 0)
            return m_ilsIcons.Icon(item.sIconKey);
        return {};
    case KeyRole:
        return item.sKey;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant ZipListModel::headerData(int iSection, Qt::Orientation eOrientation, int iRole) const
{
    if (eOrientation != Qt::Horizontal || iSection < 0 || iSection >= kColumnCount)
        return {};
    if (iRole == Qt::DisplayRole)
        return m_sHeaders[static_cast<size_t>(iSection)];
    if (iRole == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

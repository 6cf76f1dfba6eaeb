#include "app/ZipListModel.h"

#include "archive/cUnzip.h"
#include "shell/cImageList.h"
#include "shell/mFileIcons.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <stdexcept>

ZipListModel::ZipListModel(const cUnzip& cArchive, cImageList& ilsIcons, QString sDefaultKey, QObject* pParent)
    : QAbstractTableModel(pParent), m_cArchive(cArchive), m_ilsIcons(ilsIcons), m_sDefaultKey(std::move(sDefaultKey))
{
}

void ZipListModel::SetHeaders(const std::array<QString, kColumnCount>& sHeaders)
{
    m_sHeaders = sHeaders;
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
}

void ZipListModel::Clear()
{
    beginResetModel();
    m_nRows = 0;
    m_vOrder = {};
    // Each listing shows dates as the user's settings are now.
    m_tDates = ListDateFormat();
    endResetModel();
}

void ZipListModel::Grow()
{
    const int nEntries = m_cArchive.FileCount();
    if (nEntries <= m_nRows)
        return;
    beginInsertRows(QModelIndex(), m_nRows, nEntries - 1);
    if (!m_vOrder.empty())
        for (int32_t i = m_nRows; i < nEntries; ++i)
            m_vOrder.push_back(i);
    m_nRows = nEntries;
    endInsertRows();
}

QString ZipListModel::IconKey(int nRow) const
{
    // The icon depends on the name's type only: one lookup per extension.
    const QString sName = m_cArchive.Filename(EntryIndex(nRow));
    const qsizetype lDot = sName.lastIndexOf(QLatin1Char('.'));
    const QString sType = lDot < 0 ? QString() : sName.mid(lDot).toUpper();
    auto it = m_hIconKeys.constFind(sType);
    if (it == m_hIconKeys.constEnd())
        it = m_hIconKeys.insert(sType, IconKeyForFile(sName, m_ilsIcons, m_sDefaultKey));
    return *it;
}

QString ZipListModel::Text(int nRow, int iColumn) const
{
    const int32_t i = EntryIndex(nRow);
    switch (iColumn) {
    case ColumnName: {
        const QString sName = m_cArchive.Filename(i);
        return m_cArchive.FileEncrypted(i) ? sName + QLatin1Char('+') : sName;
    }
    case ColumnSize:
        return QString::number(m_cArchive.FileSize(i));
    case ColumnDate:
        return m_tDates.Text(m_cArchive.FileDate(i));
    case ColumnPacked:
        return QString::number(m_cArchive.FilePackedSize(i));
    case ColumnFolder:
        return m_cArchive.FileDirectory(i);
    default:
        return QString();
    }
}

ZipListItem ZipListModel::Item(int nRow) const
{
    if (nRow < 0 || nRow >= m_nRows)
        throw std::out_of_range("no such row");
    ZipListItem item;
    item.sKey = Key(nRow);
    item.sText = Text(nRow, ColumnName);
    item.sIconKey = IconKey(nRow);
    for (int c = ColumnSize; c < kColumnCount; ++c)
        item.sSubItems[static_cast<size_t>(c - 1)] = Text(nRow, c);
    return item;
}

int ZipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_nRows;
}

int ZipListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ZipListModel::data(const QModelIndex& index, int iRole) const
{
    if (!index.isValid() || index.row() >= m_nRows)
        return {};
    switch (iRole) {
    case Qt::DisplayRole:
        return Text(index.row(), index.column());
    case Qt::DecorationRole:
        if (index.column() == ColumnName)
            return m_ilsIcons.Icon(IconKey(index.row()));
        return {};
    case KeyRole:
        return Key(index.row());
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

void ZipListModel::sort(int iColumn, Qt::SortOrder eOrder)
{
    if (iColumn < 0 || iColumn >= kColumnCount || m_nRows == 0)
        return;
    std::vector<int32_t> vOrder(static_cast<size_t>(m_nRows));
    std::iota(vOrder.begin(), vOrder.end(), 0);
    const bool bDown = eOrder == Qt::DescendingOrder;
    // Equal values keep the archive's order, in both directions.
    const auto sortBy = [&](const auto& vKeys, const auto& fnLess) {
        std::stable_sort(vOrder.begin(), vOrder.end(), [&](int32_t a, int32_t b) {
            const auto& ka = vKeys[static_cast<size_t>(a)];
            const auto& kb = vKeys[static_cast<size_t>(b)];
            return bDown ? fnLess(kb, ka) : fnLess(ka, kb);
        });
    };
    switch (iColumn) {
    case ColumnName:
    case ColumnFolder: {
        QCollator collator;
        std::vector<QCollatorSortKey> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nRows; ++i)
            vKeys.push_back(collator.sortKey(iColumn == ColumnName ? m_cArchive.Filename(i) : m_cArchive.FileDirectory(i)));
        sortBy(vKeys, [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
        break;
    }
    case ColumnDate: {
        std::vector<double> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nRows; ++i)
            vKeys.push_back(m_cArchive.FileDate(i));
        sortBy(vKeys, std::less<double>());
        break;
    }
    default: {
        std::vector<int64_t> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nRows; ++i)
            vKeys.push_back(iColumn == ColumnSize ? m_cArchive.FileSize(i) : m_cArchive.FilePackedSize(i));
        sortBy(vKeys, std::less<int64_t>());
        break;
    }
    }
    Reorder(std::move(vOrder));
}

void ZipListModel::ResetOrder()
{
    if (m_vOrder.empty())
        return;
    std::vector<int32_t> vOrder(static_cast<size_t>(m_nRows));
    std::iota(vOrder.begin(), vOrder.end(), 0);
    Reorder(std::move(vOrder));
    m_vOrder = {};
}

void ZipListModel::Reorder(std::vector<int32_t> vOrder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int32_t> vRowOf(vOrder.size());
    for (size_t r = 0; r < vOrder.size(); ++r)
        vRowOf[static_cast<size_t>(vOrder[r])] = static_cast<int32_t>(r);
    const QModelIndexList vOld = persistentIndexList();
    QModelIndexList vNew;
    vNew.reserve(vOld.size());
    for (const QModelIndex& old : vOld) {
        const int32_t lEntry = EntryIndex(old.row()) - 1;
        vNew.append(index(vRowOf[static_cast<size_t>(lEntry)], old.column()));
    }
    m_vOrder = std::move(vOrder);
    changePersistentIndexList(vOld, vNew);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

#pragma once
// The archive list over the archive object's entries: a row per entry, computed when the
// list paints it (name, icon, formatted size and date, folder), with no object per entry.
// Each row keeps its key ("File" + the entry's index), whatever order the rows are sorted in.
#include "app/ListDates.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class cImageList;
class cUnzip;

// One row as the list shows it.
struct ZipListItem {
    QString sKey;
    QString sText;
    QString sIconKey;
    std::array<QString, 4> sSubItems;
};

class ZipListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { ColumnName, ColumnSize, ColumnDate, ColumnPacked, ColumnFolder, kColumnCount };
    // The item's key, for the commands that read the entry index back from it.
    static constexpr int KeyRole = Qt::UserRole + 1;

    ZipListModel(const cUnzip& cArchive, cImageList& ilsIcons, QString sDefaultKey, QObject* pParent = nullptr);

    void SetHeaders(const std::array<QString, kColumnCount>& sHeaders);
    // No rows, archive order. Before the archive object drops its entries.
    void Clear();
    // Rows for the entries the archive object has added since; safe while a listing runs.
    void Grow();

    int Count() const { return m_nRows; }
    // The archive object's index (from 1) of the entry shown in nRow.
    int32_t EntryIndex(int nRow) const
    {
        return (m_vOrder.empty() ? nRow : m_vOrder[static_cast<size_t>(nRow)]) + 1;
    }
    QString Key(int nRow) const { return QStringLiteral("File") + QString::number(EntryIndex(nRow)); }
    ZipListItem Item(int nRow) const;
    QString IconKey(int nRow) const;

    // Rows by a column's values (names and folders by the locale's collation), or back in
    // the archive's order. Selections and other persistent indexes follow their entries.
    void sort(int iColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;
    void ResetOrder();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole = Qt::DisplayRole) const override;

private:
    QString Text(int nRow, int iColumn) const;
    // Puts the rows into vOrder (entry indexes from 0), persistent indexes following.
    void Reorder(std::vector<int32_t> vOrder);

    const cUnzip& m_cArchive;
    cImageList& m_ilsIcons;
    QString m_sDefaultKey;
    ListDateFormat m_tDates;
    std::array<QString, kColumnCount> m_sHeaders;
    int m_nRows = 0;
    std::vector<int32_t> m_vOrder;                 // empty: archive order
    mutable QHash<QString, QString> m_hIconKeys;   // by upper-cased extension
};

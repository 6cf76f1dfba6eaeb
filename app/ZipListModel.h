#pragma once
// The archive list over the archive object's entries: a row per entry, computed when the
// list paints it (name, icon, formatted size and date, folder, and the optional columns),
// with no object per entry. Each row keeps its key ("File" + the entry's index), whatever
// order the rows are sorted in and whatever the filter hides.
//
// Names and folders are shown through VisibleText: a name can neither hide nor reorder its
// own characters on screen. The keys and the archive object keep the names as stored.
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
    // The first five are the list's columns; the others are shown when the user asks.
    enum Column {
        ColumnName,
        ColumnSize,
        ColumnDate,
        ColumnPacked,
        ColumnFolder,
        ColumnMethod,
        ColumnCRC,
        ColumnRatio,
        ColumnEncrypted,
        ColumnModes,
        ColumnLinkTarget,
        kColumnCount
    };
    static constexpr int kDefaultColumns = ColumnFolder + 1;
    // The item's key, for the commands that read the entry index back from it.
    static constexpr int KeyRole = Qt::UserRole + 1;

    ZipListModel(const cUnzip& cArchive, cImageList& ilsIcons, QString sDefaultKey, QObject* pParent = nullptr);

    void SetHeaders(const std::array<QString, kColumnCount>& sHeaders);
    // No rows, archive order, no filter. Before the archive object drops its entries.
    void Clear();
    // Rows for the entries the archive object has added since; safe while a listing runs.
    void Grow();
    // While a listing runs the optional columns stay empty: the archive object's method
    // names and further facts may be read only once it has ended. Off, they show.
    void SetListing(bool bListing);

    // Rows shown (entries the filter lets through).
    int Count() const { return m_nRows; }
    // Every entry, shown or not.
    int EntryCount() const { return m_nEntries; }
    // The archive object's index (from 1) of the entry shown in nRow.
    int32_t EntryIndex(int nRow) const
    {
        const auto r = static_cast<size_t>(nRow);
        if (m_bFiltered)
            return m_vShown[r] + 1;
        return (m_vOrder.empty() ? nRow : m_vOrder[r]) + 1;
    }
    QString Key(int nRow) const { return QStringLiteral("File") + QString::number(EntryIndex(nRow)); }
    ZipListItem Item(int nRow) const;
    QString IconKey(int nRow) const;

    // The longest text of a column of figures or dates over every entry (digits as zeros),
    // for its width; empty for the other columns.
    QString WidestFigure(int iColumn) const;

    // Shows only the entries whose name contains sText, ignoring case; an empty text shows
    // them all. A text that extends the last one searches only the rows still shown.
    void SetFilter(const QString& sText);
    const QString& Filter() const { return m_sFilter; }

    // Rows by a column's values (names and folders by the locale's collation), or back in
    // the archive's order. Selections and other persistent indexes follow their entries.
    void sort(int iColumn, Qt::SortOrder eOrder = Qt::AscendingOrder) override;
    void ResetOrder();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    // Rows can be dragged out: the view hands over extracted copies.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole = Qt::DisplayRole) const override;

private:
    QString Text(int nRow, int iColumn) const;
    QString EncryptionText(int32_t lIndex) const;
    // Puts all entries into vOrder (entry indexes from 0), persistent indexes following.
    void Reorder(std::vector<int32_t> vOrder);
    // The shown rows from the order and the match marks.
    void CollectShown();
    // Marks m_vMatch for the entries from lFirst on (all of them when bOnlyShown is false,
    // else only those marked now), in parallel for a long list.
    void MatchEntries(int32_t lFirst, bool bOnlyShown);

    const cUnzip& m_cArchive;
    cImageList& m_ilsIcons;
    QString m_sDefaultKey;
    ListDateFormat m_tDates;
    std::array<QString, kColumnCount> m_sHeaders;
    int m_nRows = 0;
    int m_nEntries = 0;
    std::vector<int32_t> m_vOrder;                 // empty: archive order
    QString m_sFilter;
    bool m_bFiltered = false;
    bool m_bListing = false;
    std::vector<uint8_t> m_vMatch;                 // per entry, while filtered
    std::vector<int32_t> m_vShown;                 // entries shown, in order, while filtered
    mutable QHash<QString, QString> m_hIconKeys;   // by upper-cased extension
};

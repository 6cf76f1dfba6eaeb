#pragma once
// The items of the archive list: one row per entry with its key ("File" + index), its text,
// the image-list key of its small icon and four sub-items. Rows are plain values, so a large
// archive costs one allocation per text and no widget per item.
#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

class cImageList;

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
    static constexpr int kColumnCount = 5;
    // The item's key, for the commands that read the entry index back from it.
    static constexpr int KeyRole = Qt::UserRole + 1;

    explicit ZipListModel(const cImageList& ilsIcons, QObject* pParent = nullptr);

    void SetHeaders(const std::array<QString, kColumnCount>& sHeaders);
    void Clear();
    // Appends the rows in one insertion.
    void Append(std::vector<ZipListItem>&& vItems);

    const ZipListItem& Item(int nRow) const { return m_vItems.at(static_cast<size_t>(nRow)); }
    int Count() const { return static_cast<int>(m_vItems.size()); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int iRole = Qt::DisplayRole) const override;
    QVariant headerData(int iSection, Qt::Orientation eOrientation, int iRole = Qt::DisplayRole) const override;

private:
    const cImageList& m_ilsIcons;
    std::array<QString, kColumnCount> m_sHeaders;
    std::vector<ZipListItem> m_vItems;
};

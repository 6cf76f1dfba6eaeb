#pragma once
// What the user makes of the archive list and the window, kept between runs: the widths of
// the columns the user resized, the optional columns shown, the sort column and order, and
// the window's place and size. Stored under the program's key as a few text values; a value
// that is missing or unreadable leaves that part as the program starts it.
#include "app/ZipListModel.h"

#include <QRect>
#include <QString>
#include <array>

class QHeaderView;
class QMenu;
class QWidget;
class cRegistry;

struct ListLayout {
    // Pixels; 0 where the user never set the width.
    std::array<int, ZipListModel::kColumnCount> vWidths{};
    std::array<bool, ZipListModel::kColumnCount> vShown{};
    int iSortColumn = -1;
    Qt::SortOrder eSortOrder = Qt::AscendingOrder;
    QRect rWindow;          // the normal geometry; empty when none was saved
    bool bMaximized = false;
    // Which values Load found: a root that lacks one leaves what another root gave.
    bool bHasColumns = false;
    bool bHasSort = false;

    ListLayout();

    // The stable name of a column in the settings ("Size", "CRC"), whatever the language.
    static QString ColumnName(int iColumn);
    static int ColumnByName(const QString& sName);

    // Reads or writes the values under cR's class and section key.
    void Load(cRegistry& cR);
    void Save(cRegistry& cR) const;
};

// The column header's side: the designed widths, the user's widths, the optional columns from
// the header's context menu, and columns that widen to fit their header and figures.
class ListColumns : public QObject
{
    Q_OBJECT
public:
    ListColumns(QHeaderView& header, ZipListModel& model, const std::array<int, ZipListModel::kColumnCount>& vPixels);

    // Widths and shown columns from a saved layout; the rest as the program starts it.
    void Apply(const ListLayout& tLayout);
    // The user's widths and shown columns into tLayout.
    void Store(ListLayout& tLayout) const;

    void SetColumnShown(int iColumn, bool bShown);
    bool ColumnShown(int iColumn) const;
    bool UserSized(int iColumn) const { return m_vUserWidth[static_cast<size_t>(iColumn)] > 0; }
    // After a listing or a change of language: columns the user did not size widen so that
    // the widest figure fits, and the header its text (in an empty list, only a translated
    // header: the English ones keep the widths they were designed with); none narrows below
    // its starting width.
    void FitColumns();
    // The headers' English texts, to tell a translated one.
    void SetSourceHeaders(const std::array<QString, ZipListModel::kColumnCount>& vSource) { m_vSource = vSource; }
    // The menu the header shows on a right click (checkable entries, one per optional column).
    QMenu* HeaderMenu() const { return m_pMenu; }

private:
    int StartWidth(int iColumn) const;
    void Resize(int iColumn, int iWidth);

    QHeaderView& m_header;
    ZipListModel& m_model;
    std::array<int, ZipListModel::kColumnCount> m_vPixels;
    std::array<int, ZipListModel::kColumnCount> m_vUserWidth{};
    std::array<QString, ZipListModel::kColumnCount> m_vSource;
    QMenu* m_pMenu = nullptr;
    bool m_bResizing = false;
};

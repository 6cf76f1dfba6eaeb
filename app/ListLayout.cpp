/*
 * Carries the look of the archive list between runs and keeps the header's column widths in order.
 * Load parses a few text values into a ListLayout, Apply hands its widths and shown columns to the
 * header, and Store collects them again for Save. The sort and window values live in the struct
 * alone; ListColumns neither reads nor sets them. Within ListColumns, m_bResizing tells the
 * program's own resizing from the user's dragging, and a width recorded as the user's is one that
 * FitColumns leaves alone.
 */
#include "app/ListLayout.h"

#include "settings/cRegistry.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>

namespace {

// Indexed by column number, so the order must match the model's columns. These words are written
// to the settings: after a rename, values saved under the old word are no longer recognised.
const std::array<const char*, ZipListModel::kColumnCount> kColumnNames = {
    "Name", "Size", "Date", "Packed", "Folder", "Method", "CRC", "Ratio", "Encrypted", "Modes", "LinkTarget"};

const QString kWidths = QStringLiteral("ColumnWidths");
const QString kColumns = QStringLiteral("Columns");
const QString kSort = QStringLiteral("Sort");
const QString kWindow = QStringLiteral("Window");

// "a,b,c,d" into numbers; false unless every part is one.
bool ReadNumbers(const QString& sText, std::vector<int>& vNumbers)
{
    vNumbers.clear();
    // An empty text yields no numbers and still returns true, so the caller has to check the count
    // too. After false, the numbers before the bad part are still in vNumbers.
    for (const QString& s : sText.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool bOk = false;
        const int n = s.trimmed().toInt(&bOk);
        if (!bOk)
            return false;
        vNumbers.push_back(n);
    }
    return true;
}

// Reads one text value; empty, and bFound false, when it is missing or cannot be read.
QString ReadText(cRegistry& cR, const QString& sName, bool* pFound = nullptr)
{
    // Set before anything can throw, so the catch below need not touch it.
    if (pFound)
        *pFound = false;
    try {
        cR.SetValueKey(sName);
        cR.SetDefault(RegistryValue(QString()));
        // A read that finds the value sets its type.
        cR.SetValueType(0);
        const QString sText = cR.Value().ToText();
        // A type still at 0 means the read found nothing. This tells a value saved as empty text
        // from a missing one, which the returned text alone cannot.
        if (pFound)
            *pFound = cR.ValueType() != 0;
        return sText;
    } catch (...) {
        return QString();
    }
}

} // namespace

ListLayout::ListLayout()
{
    for (int c = 0; c < ZipListModel::kDefaultColumns; ++c)
        vShown[static_cast<size_t>(c)] = true;
}

QString ListLayout::ColumnName(int iColumn)
{
    if (iColumn < 0 || iColumn >= ZipListModel::kColumnCount)
        return QString();
    return QString::fromLatin1(kColumnNames[static_cast<size_t>(iColumn)]);
}

int ListLayout::ColumnByName(const QString& sName)
{
    for (int c = 0; c < ZipListModel::kColumnCount; ++c)
        if (sName.compare(QLatin1String(kColumnNames[static_cast<size_t>(c)]), Qt::CaseInsensitive) == 0)
            return c;
    // Callers rely on -1 being below every column number: one comparison with 0 or kDefaultColumns
    // also rejects unknown names.
    return -1;
}

void ListLayout::Load(cRegistry& cR)
{
    std::vector<int> v;
    // "Size=120,Folder=200": by name, so new columns never shift the old values.
    for (const QString& sPair : ReadText(cR, kWidths).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int iColumn = ColumnByName(sPair.section(QLatin1Char('='), 0, 0).trimmed());
        bool bOk = false;
        const int iWidth = sPair.section(QLatin1Char('='), 1).trimmed().toInt(&bOk);
        // "Size=120" sets column 1 to 120. "Size=0", "Size=abc", "Size=10000" and an unknown name
        // are skipped one by one, and a column without a usable pair keeps the width it had.
        if (iColumn >= 0 && bOk && iWidth > 0 && iWidth < 10000)
            vWidths[static_cast<size_t>(iColumn)] = iWidth;
    }
    bool bFound = false;
    const QString sColumns = ReadText(cR, kColumns, &bFound);
    if (bFound) {
        bHasColumns = true;
        // The saved list replaces the optional columns as a whole, so they are cleared first:
        // "CRC" leaves CRC as the only one shown, and a value found empty hides them all.
        for (int c = ZipListModel::kDefaultColumns; c < ZipListModel::kColumnCount; ++c)
            vShown[static_cast<size_t>(c)] = false;
        for (const QString& sName : sColumns.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int iColumn = ColumnByName(sName.trimmed());
            if (iColumn >= ZipListModel::kDefaultColumns)
                vShown[static_cast<size_t>(iColumn)] = true;
        }
    }
    const QString sSort = ReadText(cR, kSort, &bFound);
    const int iSort = ColumnByName(sSort.section(QLatin1Char(','), 0, 0).trimmed());
    // An empty value is a saved "archive order".
    bHasSort = bFound && (iSort >= 0 || sSort.trimmed().isEmpty());
    if (iSort >= 0) {
        iSortColumn = iSort;
        // "Size,Descending" gives column 1 in descending order; a missing or different second word
        // means ascending.
        eSortOrder = sSort.section(QLatin1Char(','), 1).trimmed().compare(QLatin1String("Descending"), Qt::CaseInsensitive) == 0
                         ? Qt::DescendingOrder
                         : Qt::AscendingOrder;
    }
    // The fifth number is optional. "10,20,800,600,1" gives a maximized window whose normal
    // geometry is 800 by 600 at 10,20; with four numbers bMaximized becomes false.
    if (ReadNumbers(ReadText(cR, kWindow), v) && v.size() >= 4 && v[2] > 0 && v[3] > 0) {
        rWindow = QRect(v[0], v[1], v[2], v[3]);
        bMaximized = v.size() >= 5 && v[4] != 0;
    }
}

void ListLayout::Save(cRegistry& cR) const
{
    QStringList vWidthTexts;
    QStringList vColumnTexts;
    for (int c = 0; c < ZipListModel::kColumnCount; ++c) {
        if (vWidths[static_cast<size_t>(c)] > 0)
            vWidthTexts << ColumnName(c) + QLatin1Char('=') + QString::number(vWidths[static_cast<size_t>(c)]);
        // Default columns are left out, as Load ignores them in this value.
        if (c >= ZipListModel::kDefaultColumns && vShown[static_cast<size_t>(c)])
            vColumnTexts << ColumnName(c);
    }
    // ReadText changes the type on the cRegistry it is given, so the text type is set anew before
    // the writes.
    cR.SetValueType(REG_SZ);
    cR.SetValueKey(kWidths);
    cR.SetValue(RegistryValue(vWidthTexts.join(QLatin1Char(','))));
    // Written even when no optional column is shown: Load then finds an empty value and hides
    // them, where a missing value would leave them alone.
    cR.SetValueKey(kColumns);
    cR.SetValue(RegistryValue(vColumnTexts.join(QLatin1Char(','))));
    cR.SetValueKey(kSort);
    cR.SetValue(RegistryValue(iSortColumn < 0 ? QString()
                                              : ColumnName(iSortColumn) + QLatin1Char(',')
                                                    + (eSortOrder == Qt::DescendingOrder ? QStringLiteral("Descending")
                                                                                         : QStringLiteral("Ascending"))));
    // Without a geometry the stored window value stays as it is.
    if (!rWindow.isEmpty()) {
        cR.SetValueKey(kWindow);
        cR.SetValue(RegistryValue(QStringLiteral("%1,%2,%3,%4,%5")
                                      .arg(rWindow.x())
                                      .arg(rWindow.y())
                                      .arg(rWindow.width())
                                      .arg(rWindow.height())
                                      .arg(bMaximized ? 1 : 0)));
    }
}

// ---- the header ----------------------------------------------------------------------------

ListColumns::ListColumns(QHeaderView& header, ZipListModel& model,
                         const std::array<int, ZipListModel::kColumnCount>& vPixels)
    : QObject(&header), m_header(header), m_model(model), m_vPixels(vPixels)
{
    // The menu and this object are both children of the header, so they go when it is destroyed.
    m_pMenu = new QMenu(&header);
    for (int c = ZipListModel::kDefaultColumns; c < ZipListModel::kColumnCount; ++c) {
        QAction* a = m_pMenu->addAction(model.headerData(c, Qt::Horizontal).toString());
        a->setCheckable(true);
        // The column number travels with the action; the header texts and check marks are matched
        // to their columns by it later.
        a->setData(c);
        connect(a, &QAction::toggled, this, [this, c](bool bOn) { SetColumnShown(c, bOn); });
    }
    // The menu's texts follow the headers, which are set after the model is made.
    connect(&model, &QAbstractItemModel::headerDataChanged, this, [this] {
        for (QAction* a : m_pMenu->actions())
            a->setText(m_model.headerData(a->data().toInt(), Qt::Horizontal).toString());
    });
    m_header.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_header, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { m_pMenu->popup(m_header.viewport()->mapToGlobal(at)); });
    // Only a width the user drags is the user's; the program's own resizing keeps it apart.
    connect(&m_header, &QHeaderView::sectionResized, this, [this](int iColumn, int, int iNew) {
        // Hiding a section reports a new size of 0, which must not erase the user's width, hence
        // the test on iNew.
        if (!m_bResizing && iColumn >= 0 && iColumn < ZipListModel::kColumnCount && iNew > 0)
            m_vUserWidth[static_cast<size_t>(iColumn)] = iNew;
    });
    for (int c = 0; c < ZipListModel::kColumnCount; ++c) {
        // Sized before it is hidden: the header remembers a hidden section's size and gives it
        // back when the section is shown.
        Resize(c, m_vPixels[static_cast<size_t>(c)]);
        if (c >= ZipListModel::kDefaultColumns)
            m_header.setSectionHidden(c, true);
    }
}

// The header emits sectionResized from inside resizeSection, so the flag need only be up for that
// call. It is cleared afterwards, not restored, so a caller that has raised it must lower it first
// and not count on it after this returns.
void ListColumns::Resize(int iColumn, int iWidth)
{
    m_bResizing = true;
    m_header.resizeSection(iColumn, iWidth);
    m_bResizing = false;
}

int ListColumns::StartWidth(int iColumn) const { return m_vPixels[static_cast<size_t>(iColumn)]; }

void ListColumns::Apply(const ListLayout& tLayout)
{
    for (int c = 0; c < ZipListModel::kColumnCount; ++c) {
        const int iWidth = tLayout.vWidths[static_cast<size_t>(c)];
        if (iWidth > 0) {
            Resize(c, iWidth);
            // Resize kept this width from being recorded, so it is recorded here. Otherwise
            // FitColumns would replace it and Store would lose it.
            m_vUserWidth[static_cast<size_t>(c)] = iWidth;
        }
        // Without a saved column list, vShown says nothing about the user's choice, and the
        // optional columns stay as they are.
        if (c >= ZipListModel::kDefaultColumns && tLayout.bHasColumns)
            SetColumnShown(c, tLayout.vShown[static_cast<size_t>(c)]);
    }
}

void ListColumns::Store(ListLayout& tLayout) const
{
    // The recorded widths, not the header's present sizes: a column that was only fitted is stored
    // as 0 and gets fitted anew in the next run.
    tLayout.vWidths = m_vUserWidth;
    for (int c = 0; c < ZipListModel::kColumnCount; ++c)
        tLayout.vShown[static_cast<size_t>(c)] = ColumnShown(c);
}

void ListColumns::SetColumnShown(int iColumn, bool bShown)
{
    // The five columns the list was designed with always stay.
    if (iColumn < ZipListModel::kDefaultColumns || iColumn >= ZipListModel::kColumnCount)
        return;
    // Showing a section gives it back its size: that is no width of the user's.
    m_bResizing = true;
    m_header.setSectionHidden(iColumn, !bShown);
    m_bResizing = false;
    // A section that comes back without a size gets the user's width if there is one, else its
    // starting width.
    if (bShown && m_header.sectionSize(iColumn) <= 0)
        Resize(iColumn, UserSized(iColumn) ? m_vUserWidth[static_cast<size_t>(iColumn)] : StartWidth(iColumn));
    for (QAction* a : m_pMenu->actions())
        if (a->data().toInt() == iColumn && a->isChecked() != bShown) {
            // The call may come from Apply and not from the menu, so the check mark has to follow.
            // Unblocked, setChecked would emit toggled and enter this method again.
            const QSignalBlocker block(a);
            a->setChecked(bShown);
        }
    // FitColumns passes over hidden sections, so a column shown just now may have missed the
    // latest headers and figures.
    if (bShown)
        FitColumns();
}

bool ListColumns::ColumnShown(int iColumn) const { return !m_header.isSectionHidden(iColumn); }

void ListColumns::FitColumns()
{
    const QFontMetrics fmHeader(m_header.font());
    const QWidget* pView = m_header.parentWidget();
    // Cells are measured in the view's font, which can differ from the header's.
    const QFontMetrics fmCells(pView ? pView->font() : m_header.font());
    const QStyle* pStyle = m_header.style();
    // The header's text margins on both sides, and the room of the sort arrow.
    const int iHeaderRoom = 2 * pStyle->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &m_header)
                            + pStyle->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, &m_header);
    // The text margin on both sides and 2 pixels more: a frame margin of 2 gives 2 * (2 + 1) + 2 =
    // 8.
    const int iCellRoom = 2 * (pStyle->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, pView) + 1) + 2;

    for (int c = 0; c < ZipListModel::kColumnCount; ++c) {
        if (UserSized(c) || m_header.isSectionHidden(c))
            continue;
        // Starts from the starting width and not the present one, so a column widened for long
        // figures shrinks again when the next listing needs less.
        int iWant = StartWidth(c);
        const QString sHeader = m_model.headerData(c, Qt::Horizontal).toString();
        // English headers keep the designed widths in an empty window; once a listing shows
        // figures, every header shows its whole text too.
        if (sHeader != m_vSource[static_cast<size_t>(c)] || m_model.EntryCount() > 0)
            iWant = std::max(iWant, fmHeader.horizontalAdvance(sHeader) + iHeaderRoom);
        // The largest need wins: a starting width of 60, a header needing 75 and a figure needing
        // 90 give 90; without a figure the column gets 75.
        const QString sWidest = m_model.WidestFigure(c);
        if (!sWidest.isEmpty())
            iWant = std::max(iWant, fmCells.horizontalAdvance(sWidest) + iCellRoom);
        if (iWant != m_header.sectionSize(c))
            Resize(c, iWant);
    }
}

#include "app/ZipListModel.h"

#include "archive/cUnzip.h"
#include "common/VisibleText.h"
#include "shell/cImageList.h"
#include "shell/mFileIcons.h"

#include <QCollator>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <thread>

namespace {

// Below this many entries a filter runs on the window's thread alone.
constexpr int32_t kParallelFrom = 20000;
constexpr unsigned kMaxFilterThreads = 8;

} // namespace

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
    m_nEntries = 0;
    m_vOrder = {};
    m_sFilter.clear();
    m_bFiltered = false;
    m_vMatch = {};
    m_vShown = {};
    // Each listing shows dates as the user's settings are now.
    m_tDates = ListDateFormat();
    endResetModel();
}

void ZipListModel::Grow()
{
    const int nEntries = m_cArchive.FileCount();
    if (nEntries <= m_nEntries)
        return;
    const int nFirst = m_nEntries;
    if (!m_vOrder.empty())
        for (int32_t i = nFirst; i < nEntries; ++i)
            m_vOrder.push_back(i);
    m_nEntries = nEntries;
    if (!m_bFiltered) {
        beginInsertRows(QModelIndex(), m_nRows, nEntries - 1);
        m_nRows = nEntries;
        endInsertRows();
        return;
    }
    m_vMatch.resize(static_cast<size_t>(nEntries), 0);
    MatchEntries(nFirst, false);
    std::vector<int32_t> vNew;
    for (int32_t i = nFirst; i < nEntries; ++i)
        if (m_vMatch[static_cast<size_t>(i)])
            vNew.push_back(i);
    if (vNew.empty())
        return;
    beginInsertRows(QModelIndex(), m_nRows, m_nRows + static_cast<int>(vNew.size()) - 1);
    m_vShown.insert(m_vShown.end(), vNew.begin(), vNew.end());
    m_nRows = static_cast<int>(m_vShown.size());
    endInsertRows();
}

namespace {

// Printable ASCII only: such a text shows as its bytes and folds case as they do.
bool PlainAscii(std::string_view s)
{
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
            return false;
    return true;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// sLowerNeedle (lower case) in sText, ignoring the case of ASCII letters.
bool ContainsAscii(std::string_view sText, std::string_view sLowerNeedle)
{
    if (sLowerNeedle.size() > sText.size())
        return false;
    const size_t lLast = sText.size() - sLowerNeedle.size();
    for (size_t i = 0; i <= lLast; ++i) {
        size_t k = 0;
        while (k < sLowerNeedle.size() && LowerAscii(sText[i + k]) == sLowerNeedle[k])
            ++k;
        if (k == sLowerNeedle.size())
            return true;
    }
    return false;
}

} // namespace

void ZipListModel::MatchEntries(int32_t lFirst, bool bOnlyShown)
{
    // Most names are plain ASCII: they are searched as the bytes the archive object holds,
    // without a text made for each. Any other name is compared as the list shows it.
    bool bAsciiNeedle = true;
    for (const QChar ch : m_sFilter)
        bAsciiNeedle = bAsciiNeedle && ch.unicode() >= 0x20 && ch.unicode() <= 0x7E;
    const QByteArray sNeedleBytes = bAsciiNeedle ? m_sFilter.toLatin1().toLower() : QByteArray();
    const std::string_view sNeedle(sNeedleBytes.constData(), static_cast<size_t>(sNeedleBytes.size()));
    const auto match = [this, bOnlyShown, bAsciiNeedle, sNeedle](int32_t lBegin, int32_t lEnd) {
        for (int32_t i = lBegin; i < lEnd; ++i) {
            uint8_t& bMatch = m_vMatch[static_cast<size_t>(i)];
            if (bOnlyShown && !bMatch)
                continue;
            if (bAsciiNeedle) {
                std::string_view sPath = m_cArchive.FilePathBytes(i + 1);
                const size_t lSlash = sPath.find_last_of("/\\");
                const std::string_view sName = lSlash == std::string_view::npos ? sPath : sPath.substr(lSlash + 1);
                if (PlainAscii(sName)) {
                    bMatch = ContainsAscii(sName, sNeedle) ? 1 : 0;
                    continue;
                }
            }
            // What the list shows, marks included: typing "U+202E" finds the names that hold one.
            bMatch = VisibleText(m_cArchive.Filename(i + 1)).contains(m_sFilter, Qt::CaseInsensitive) ? 1 : 0;
        }
    };
    const int32_t lCount = m_nEntries - lFirst;
    const unsigned nThreads = lCount < kParallelFrom
                                  ? 1
                                  : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxFilterThreads);
    if (nThreads == 1) {
        match(lFirst, m_nEntries);
        return;
    }
    // Each thread writes its own range of marks and only reads the entries.
    std::vector<std::thread> vThreads;
    const int32_t lPer = (lCount + static_cast<int32_t>(nThreads) - 1) / static_cast<int32_t>(nThreads);
    for (unsigned t = 1; t < nThreads; ++t) {
        const int32_t lBegin = lFirst + static_cast<int32_t>(t) * lPer;
        const int32_t lEnd = std::min(m_nEntries, lBegin + lPer);
        if (lBegin < lEnd)
            vThreads.emplace_back(match, lBegin, lEnd);
    }
    match(lFirst, std::min(m_nEntries, lFirst + lPer));
    for (std::thread& t : vThreads)
        t.join();
}

void ZipListModel::CollectShown()
{
    m_vShown.clear();
    for (int32_t r = 0; r < m_nEntries; ++r) {
        const int32_t lEntry = m_vOrder.empty() ? r : m_vOrder[static_cast<size_t>(r)];
        if (m_vMatch[static_cast<size_t>(lEntry)])
            m_vShown.push_back(lEntry);
    }
}

void ZipListModel::SetFilter(const QString& sText)
{
    if (sText == m_sFilter)
        return;
    // Typing on narrows what is shown already; anything else looks at every entry again.
    const bool bNarrowing = m_bFiltered && sText.contains(m_sFilter, Qt::CaseInsensitive);
    beginResetModel();
    m_sFilter = sText;
    if (sText.isEmpty()) {
        m_bFiltered = false;
        m_vMatch = {};
        m_vShown = {};
        m_nRows = m_nEntries;
    } else {
        if (!bNarrowing)
            m_vMatch.assign(static_cast<size_t>(m_nEntries), 0);
        MatchEntries(0, bNarrowing);
        m_bFiltered = true;
        CollectShown();
        m_nRows = static_cast<int>(m_vShown.size());
    }
    endResetModel();
}

QString ZipListModel::IconKey(int nRow) const
{
    // The icon depends on the name's type only: one lookup per extension. The type is the
    // stored name's final extension, whatever a bidirectional control makes it look like.
    const QString sName = m_cArchive.Filename(EntryIndex(nRow));
    const QString sType = RealExtension(sName);
    auto it = m_hIconKeys.constFind(sType);
    if (it == m_hIconKeys.constEnd())
        it = m_hIconKeys.insert(sType, IconKeyForFile(sName, m_ilsIcons, m_sDefaultKey));
    return *it;
}

void ZipListModel::SetListing(bool bListing)
{
    m_bListing = bListing;
    if (!bListing && m_nRows > 0)
        emit dataChanged(index(0, ColumnMethod), index(m_nRows - 1, kColumnCount - 1), {Qt::DisplayRole});
}

namespace {

// "drwxr-xr-x" from st_mode bits, as ls shows them.
QString ModeText(uint32_t lMode)
{
    QString s(10, QLatin1Char('-'));
    switch (lMode & 0170000) {
    case 0040000: s[0] = QLatin1Char('d'); break;
    case 0120000: s[0] = QLatin1Char('l'); break;
    case 0010000: s[0] = QLatin1Char('p'); break;
    case 0020000: s[0] = QLatin1Char('c'); break;
    case 0060000: s[0] = QLatin1Char('b'); break;
    case 0140000: s[0] = QLatin1Char('s'); break;
    default: break;
    }
    const char* const sLetters = "rwxrwxrwx";
    for (int b = 0; b < 9; ++b)
        if (lMode & (0400u >> b))
            s[b + 1] = QLatin1Char(sLetters[b]);
    const auto special = [&](uint32_t lBit, int iAt, char cWithX, char cWithoutX) {
        if (lMode & lBit)
            s[iAt] = QLatin1Char(s[iAt] == QLatin1Char('-') ? cWithoutX : cWithX);
    };
    special(04000, 3, 's', 'S');
    special(02000, 6, 's', 'S');
    special(01000, 9, 't', 'T');
    return s;
}

} // namespace

QString ZipListModel::EncryptionText(int32_t i) const
{
    switch (m_cArchive.FileEncryption(i)) {
    case EncryptionZipCrypto:
        return QStringLiteral("ZipCrypto");
    case EncryptionAes128:
        return QStringLiteral("AES-128");
    case EncryptionAes192:
        return QStringLiteral("AES-192");
    case EncryptionAes256:
        return QStringLiteral("AES-256");
    case EncryptionOther:
        return tr("Other");
    default:
        return m_cArchive.FileEncrypted(i) ? tr("Yes") : QString();
    }
}

QString ZipListModel::Text(int nRow, int iColumn) const
{
    const int32_t i = EntryIndex(nRow);
    if (m_bListing && iColumn >= kDefaultColumns)
        return QString();
    switch (iColumn) {
    case ColumnName: {
        const QString sName = VisibleText(m_cArchive.Filename(i));
        return m_cArchive.FileEncrypted(i) ? sName + QLatin1Char('+') : sName;
    }
    case ColumnSize:
        return QString::number(m_cArchive.FileSize(i));
    case ColumnDate:
        return m_tDates.Text(m_cArchive.FileDate(i));
    case ColumnPacked:
        return QString::number(m_cArchive.FilePackedSize(i));
    case ColumnFolder:
        return VisibleText(m_cArchive.FileDirectory(i));
    case ColumnMethod:
        return VisibleText(m_cArchive.FileCompressionMethod(i));
    case ColumnCRC:
        return QStringLiteral("%1").arg(static_cast<uint32_t>(m_cArchive.FileCRC(i)), 8, 16, QLatin1Char('0')).toUpper();
    case ColumnRatio:
        return QString::number(m_cArchive.FileCompressionRatio(i)) + QLatin1Char('%');
    case ColumnEncrypted:
        return EncryptionText(i);
    case ColumnModes:
        return m_cArchive.FileHasUnixMode(i) ? ModeText(m_cArchive.FileUnixMode(i)) : QString();
    case ColumnLinkTarget:
        return m_cArchive.FileIsLink(i) ? VisibleText(m_cArchive.FileLinkTarget(i)) : QString();
    default:
        return QString();
    }
}

QString ZipListModel::WidestFigure(int iColumn) const
{
    if (m_nEntries == 0)
        return QString();
    const auto zeros = [](const QString& s) {
        QString z = s;
        for (QChar& ch : z)
            if (ch.isDigit())
                ch = QLatin1Char('0');
        return z;
    };
    switch (iColumn) {
    case ColumnSize:
    case ColumnPacked: {
        int64_t lMax = 0;
        for (int32_t i = 1; i <= m_nEntries; ++i)
            lMax = std::max(lMax, iColumn == ColumnSize ? m_cArchive.FileSize(i) : m_cArchive.FilePackedSize(i));
        return zeros(QString::number(lMax));
    }
    case ColumnCRC:
        return QStringLiteral("DDDDDDDD");
    case ColumnDate: {
        // Every date has the same form: the longest of a few is the widest.
        QString sWidest;
        for (int32_t i = 1; i <= std::min(m_nEntries, 16); ++i) {
            const QString s = zeros(m_tDates.Text(m_cArchive.FileDate(i)));
            if (s.size() > sWidest.size())
                sWidest = s;
        }
        return sWidest;
    }
    case ColumnRatio: {
        int32_t lMin = 0;
        int32_t lMax = 0;
        for (int32_t i = 1; i <= m_nEntries; ++i) {
            lMin = std::min(lMin, m_cArchive.FileCompressionRatio(i));
            lMax = std::max(lMax, m_cArchive.FileCompressionRatio(i));
        }
        const QString sMin = QString::number(lMin) + QLatin1Char('%');
        const QString sMax = QString::number(lMax) + QLatin1Char('%');
        return zeros(sMin.size() > sMax.size() ? sMin : sMax);
    }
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
    for (int c = ColumnSize; c < kDefaultColumns; ++c)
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

Qt::ItemFlags ZipListModel::flags(const QModelIndex& index) const
{
    const Qt::ItemFlags f = QAbstractTableModel::flags(index);
    return index.isValid() ? f | Qt::ItemIsDragEnabled : f;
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
    if (iColumn < 0 || iColumn >= kColumnCount || m_nEntries == 0)
        return;
    std::vector<int32_t> vOrder(static_cast<size_t>(m_nEntries));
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
    const auto sortByNumber = [&](const auto& fnKey) {
        std::vector<int64_t> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nEntries; ++i)
            vKeys.push_back(fnKey(i));
        sortBy(vKeys, std::less<int64_t>());
    };
    switch (iColumn) {
    case ColumnName:
    case ColumnFolder:
    case ColumnMethod:
    case ColumnLinkTarget: {
        QCollator collator;
        std::vector<QCollatorSortKey> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nEntries; ++i)
            vKeys.push_back(collator.sortKey(iColumn == ColumnName       ? m_cArchive.Filename(i)
                                             : iColumn == ColumnFolder   ? m_cArchive.FileDirectory(i)
                                             : iColumn == ColumnMethod   ? m_cArchive.FileCompressionMethod(i)
                                                                         : m_cArchive.FileLinkTarget(i)));
        sortBy(vKeys, [](const QCollatorSortKey& a, const QCollatorSortKey& b) { return a.compare(b) < 0; });
        break;
    }
    case ColumnDate: {
        std::vector<double> vKeys;
        vKeys.reserve(vOrder.size());
        for (int32_t i = 1; i <= m_nEntries; ++i)
            vKeys.push_back(m_cArchive.FileDate(i));
        sortBy(vKeys, std::less<double>());
        break;
    }
    case ColumnSize:
        sortByNumber([this](int32_t i) { return m_cArchive.FileSize(i); });
        break;
    case ColumnPacked:
        sortByNumber([this](int32_t i) { return m_cArchive.FilePackedSize(i); });
        break;
    case ColumnCRC:
        sortByNumber([this](int32_t i) { return int64_t(static_cast<uint32_t>(m_cArchive.FileCRC(i))); });
        break;
    case ColumnRatio:
        sortByNumber([this](int32_t i) { return int64_t(m_cArchive.FileCompressionRatio(i)); });
        break;
    case ColumnEncrypted:
        sortByNumber([this](int32_t i) {
            return int64_t(m_cArchive.FileEncryption(i)) * 2 + (m_cArchive.FileEncrypted(i) ? 1 : 0);
        });
        break;
    case ColumnModes:
        sortByNumber([this](int32_t i) {
            return m_cArchive.FileHasUnixMode(i) ? int64_t(m_cArchive.FileUnixMode(i)) : int64_t(-1);
        });
        break;
    default:
        return;
    }
    Reorder(std::move(vOrder));
}

void ZipListModel::ResetOrder()
{
    if (m_vOrder.empty())
        return;
    std::vector<int32_t> vOrder(static_cast<size_t>(m_nEntries));
    std::iota(vOrder.begin(), vOrder.end(), 0);
    Reorder(std::move(vOrder));
    m_vOrder = {};
}

void ZipListModel::Reorder(std::vector<int32_t> vOrder)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList vOld = persistentIndexList();
    std::vector<int32_t> vOldEntry;
    vOldEntry.reserve(static_cast<size_t>(vOld.size()));
    for (const QModelIndex& old : vOld)
        vOldEntry.push_back(EntryIndex(old.row()) - 1);
    m_vOrder = std::move(vOrder);
    if (m_bFiltered)
        CollectShown();
    const std::vector<int32_t>& vRows = m_bFiltered ? m_vShown : m_vOrder;
    std::vector<int32_t> vRowOf(static_cast<size_t>(m_nEntries), -1);
    for (size_t r = 0; r < vRows.size(); ++r)
        vRowOf[static_cast<size_t>(vRows[r])] = static_cast<int32_t>(r);
    QModelIndexList vNew;
    vNew.reserve(vOld.size());
    for (qsizetype k = 0; k < vOld.size(); ++k)
        vNew.append(index(vRowOf[static_cast<size_t>(vOldEntry[static_cast<size_t>(k)])], vOld[k].column()));
    changePersistentIndexList(vOld, vNew);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

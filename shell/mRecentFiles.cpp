#include "shell/mRecentFiles.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
// Who uses the file, as the desktop's other programs name themselves in the list.
const QString kApplication = QStringLiteral("Corvex");
const QString kExec = QStringLiteral("'corvex %u'");

// Writers of the list take turns; one that holds the lock longer than this has died.
constexpr int kLockWaitMs = 2000;
constexpr int kStaleLockMs = 30000;

QDomElement FirstChild(const QDomElement& parent, const QString& sTag, const QString& sAttribute = {},
                       const QString& sValue = {})
{
    for (QDomElement e = parent.firstChildElement(sTag); !e.isNull(); e = e.nextSiblingElement(sTag))
        if (sAttribute.isEmpty() || e.attribute(sAttribute) == sValue)
            return e;
    return {};
}

QDomElement Child(QDomDocument& doc, QDomElement parent, const QString& sTag, const QString& sAttribute = {},
                  const QString& sValue = {})
{
    QDomElement e = FirstChild(parent, sTag, sAttribute, sValue);
    if (e.isNull()) {
        e = doc.createElement(sTag);
        if (!sAttribute.isEmpty())
            e.setAttribute(sAttribute, sValue);
        parent.appendChild(e);
    }
    return e;
}

// The list is read without namespace processing, so every other writer's element comes back
// as it was; our elements take the prefix the file declares for their namespace.
QString Prefix(QDomElement root, const QString& sNamespace, const QString& sWanted)
{
    const QDomNamedNodeMap vAttributes = root.attributes();
    for (int i = 0; i < vAttributes.count(); ++i) {
        const QDomAttr a = vAttributes.item(i).toAttr();
        if (a.name().startsWith(QStringLiteral("xmlns:")) && a.value() == sNamespace)
            return a.name().mid(6) + QLatin1Char(':');
    }
    QString sPrefix = sWanted;
    while (root.hasAttribute(QStringLiteral("xmlns:") + sPrefix))
        sPrefix += QLatin1Char('_');
    root.setAttribute(QStringLiteral("xmlns:") + sPrefix, sNamespace);
    return sPrefix + QLatin1Char(':');
}

QDomDocument NewList()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("xbel"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    doc.appendChild(root);
    return doc;
}

// The bookmark of the file whose absolute path is sPath; a null element when there is none.
// Writers escape file URLs differently, so the URLs are compared as paths.
QDomElement BookmarkOf(const QDomElement& root, const QString& sPath)
{
    for (QDomElement e = root.firstChildElement(QStringLiteral("bookmark")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("bookmark"))) {
        const QUrl url = QUrl::fromEncoded(e.attribute(QStringLiteral("href")).toUtf8());
        if (url.isLocalFile() && url.toLocalFile() == sPath)
            return e;
    }
    return {};
}

void MarkUsed(QDomDocument& doc, const QString& sPath)
{
    QDomElement root = doc.documentElement();
    const QString sBookmark = Prefix(root, kBookmarkNamespace, QStringLiteral("bookmark"));
    const QString sMime = Prefix(root, kMimeNamespace, QStringLiteral("mime"));
    const QString sNow = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);

    QDomElement bookmark = BookmarkOf(root, sPath);
    if (bookmark.isNull()) {
        bookmark = doc.createElement(QStringLiteral("bookmark"));
        bookmark.setAttribute(QStringLiteral("href"), QString::fromUtf8(QUrl::fromLocalFile(sPath).toEncoded()));
        bookmark.setAttribute(QStringLiteral("added"), sNow);
        root.appendChild(bookmark);
    }
    bookmark.setAttribute(QStringLiteral("modified"), sNow);
    bookmark.setAttribute(QStringLiteral("visited"), sNow);

    QDomElement info = Child(doc, bookmark, QStringLiteral("info"));
    QDomElement metadata = Child(doc, info, QStringLiteral("metadata"), QStringLiteral("owner"),
                                 QStringLiteral("http://freedesktop.org"));
    if (FirstChild(metadata, sMime + QStringLiteral("mime-type")).isNull()) {
        QDomElement type = doc.createElement(sMime + QStringLiteral("mime-type"));
        type.setAttribute(QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(sPath).name());
        metadata.appendChild(type);
    }
    QDomElement applications = Child(doc, metadata, sBookmark + QStringLiteral("applications"));
    QDomElement application = FirstChild(applications, sBookmark + QStringLiteral("application"),
                                         QStringLiteral("name"), kApplication);
    if (application.isNull()) {
        application = Child(doc, applications, sBookmark + QStringLiteral("application"), QStringLiteral("name"),
                            kApplication);
        application.setAttribute(QStringLiteral("exec"), kExec);
        application.setAttribute(QStringLiteral("count"), 1);
    } else {
        bool bNumber = false;
        const int iCount = application.attribute(QStringLiteral("count")).toInt(&bNumber);
        application.setAttribute(QStringLiteral("count"), bNumber && iCount > 0 ? iCount + 1 : 1);
    }
    application.setAttribute(QStringLiteral("modified"), sNow);
}

bool Add(const QString& sPath)
{
    const QString sList = RecentFilesPath();
    if (sList.isEmpty() || !QDir().mkpath(QFileInfo(sList).path()))
        return false;

    QLockFile lock(sList + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kLockWaitMs))
        return false;

    // A list linked elsewhere is written there; one linked to something else than a file (as
    // to /dev/null, to keep no history) is left alone.
    QString sTarget = sList;
    const QFileInfo list(sList);
    if (list.isSymLink())
        sTarget = list.symLinkTarget();
    const QFileInfo target(sTarget);
    const bool bExists = list.isSymLink() || target.exists();
    if (bExists && !target.isFile())
        return false;

    QDomDocument doc;
    if (bExists && target.size() > 0) {
        QFile f(sTarget);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Without namespace processing: the other writers' prefixes and elements stay as they were.
        if (!doc.setContent(f.readAll(), false) || doc.documentElement().tagName() != QLatin1String("xbel"))
            return false;
    } else {
        doc = NewList();
    }
    MarkUsed(doc, sPath);

    QSaveFile out(sTarget);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    // Which files one opened is nobody else's business; a list that exists keeps its modes.
    if (!bExists)
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray sBytes = doc.toByteArray(2);
    if (out.write(sBytes) != sBytes.size() || !out.commit())
        return false;
    return true;
}

} // namespace

QString RecentFilesPath()
{
    const QString sData = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return sData.isEmpty() ? QString() : sData + QStringLiteral("/recently-used.xbel");
}

bool AddToRecentFiles(const QString& sPath)
{
    try {
        const QString sAbsolute = QFileInfo(sPath).absoluteFilePath();
        return !sAbsolute.isEmpty() && Add(sAbsolute);
    } catch (...) {
        return false;
    }
}

#pragma once
// What File > Properties says about the listed archive, gathered from the archive object
// once its listing has ended.
#include <QString>
#include <QStringList>
#include <cstdint>

class cUnzip;

struct ArchiveProperties {
    QString sPath;
    int64_t lSizeOnDisk = 0;
    int64_t lFiles = 0;
    int64_t lFolders = 0;
    int64_t lLinks = 0;
    int64_t lUnpacked = 0;
    int64_t lPacked = 0;
    QStringList vMethods;      // "Deflated (950)", most used first
    QStringList vEncryptions;  // "AES-256 (3)"; empty: none
    bool bZip64 = false;
    uint64_t lBytesAhead = 0;
    QString sComment;          // as stored; shown through VisibleText
    QString sNameEncoding;

    static ArchiveProperties Collect(const cUnzip& cArchive);
    // Percent saved, 0 for an empty archive.
    int RatioPercent() const;
};

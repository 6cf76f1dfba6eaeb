/*
 * crvxzip10 — the unzip engine library.
 *
 * One call, Wiz_SingleEntryUnzip (or Wiz_SingleEntryUnzipEx, below), lists or extracts a
 * whole archive and returns only when the request is done. It may use worker threads
 * inside (together never more than the CPUs the process may run on), but calls the
 * callbacks only on the caller's thread, in archive order.
 *
 * Calls from several threads at once are allowed: every call keeps its state to itself, and
 * each calls its callbacks on its own thread. What calls share (the cipher libraries, the
 * bzip2, LZMA/XZ and zstd libraries and the name detector, each loaded once by the first
 * call that needs it, and a few atomic flags and counters) is safe to reach from several
 * calls at once.
 *
 * Records are laid out as the 32-bit engine interface lays them out: 32-bit words and, where
 * the record holds an address, a pointer-sized field. On a 32-bit build the records have
 * their documented sizes (68, 44, 4096 and 64 bytes); the static_asserts below hold it.
 *
 * Texts crossing this interface are 8-bit texts in the locale's encoding, which on this
 * desktop is UTF-8. Paths inside the archive use "/".
 *
 * Member names are decoded as UTF-8 when the member says so (flag bit 11), else from the
 * Unicode path extra field (0x7075) when it belongs to the stored name, else in the
 * archive's legacy encoding: the one the caller names (UnzipExtras.NameEncoding), or the
 * one detected over all such names and the archive comment together (uchardet, read with
 * iconv): UTF-8 when they all read as UTF-8, a distinctive East Asian, Cyrillic, Greek,
 * Hebrew or Thai code page when the detector names one and it reads every byte, and CP437
 * otherwise (names in pure ASCII change nothing; Western accents stay CP437). The archive
 * comment is read the same way. Every name that crosses this interface is well-formed
 * UTF-8: ill-formed parts are replaced by U+FFFD, and the member is extracted under the
 * name as decoded.
 *
 * The archive must be a regular file; anything else (a folder, a pipe, a device) is refused
 * at once (EngineNotFound), without waiting. Every record of the central directory is read,
 * also beyond the member count of the end record (a 16-bit count wraps above 65535 members);
 * a count that disagrees otherwise is reported as damage (EngineDamaged), and the members
 * found are still listed or extracted. Memory for reading the directory grows with the
 * members it holds, never with the sizes the archive claims.
 *
 * Safety, whatever the archive holds:
 *  - nothing is created, changed or deleted outside ExtractFolder. "/" and "\" both separate
 *    folders; a name that is absolute, starts with a drive letter ("C:"), holds a NUL byte
 *    or steps up with ".." is not extracted (a message says why; result EngineWarning),
 *    nor is one of 4096 bytes or more or nested more than 1024 folders deep; empty and "."
 *    parts are dropped;
 *  - folders below ExtractFolder are entered part by part without following links: a link
 *    (made by the archive or already there) where a folder is expected stops the member
 *    (EngineWriteFailed). Link members are made last, after every file and folder of the
 *    call, and only when the target cannot lead out of ExtractFolder: it is relative, holds
 *    no "\" and no NUL, its ".." parts all come first and climb no higher than
 *    ExtractFolder, and, walked from the link's folder as the system would, it passes
 *    through no link that was already there, and through no link of the archive that is
 *    still to be made (links the call made before are followed and checked the same way).
 *    Any other link member is skipped with a message (EngineWarning). Replacing an existing
 *    link replaces the link, never its target. What the links wait with (paths and
 *    targets) is kept in memory up to 8 MiB per call and beyond that in an unnamed file of
 *    the call's own in ExtractFolder, so many links cost little memory;
 *  - every file is written to an unnamed file in its own target folder (O_TMPFILE; where
 *    the file system has none, to a file under a random name, created exclusively),
 *    checked (CRC; an encrypted AE-2 member, which stores none, by its AES
 *    authentication code), and only then given its name; without
 *    consent to overwrite nothing that exists is replaced, with it the old file is replaced
 *    in one step. A member that fails leaves neither a partial file nor a changed old one,
 *    and an extraction that is killed leaves no unnamed file behind; where the file system
 *    has no unnamed files, the staging files a killed call left in a folder (".crvxzip-"
 *    and 16 hex digits: regular files of the calling user, untouched for a minute and no
 *    longer held by a running call) are removed by the next call that writes into that
 *    folder;
 *  - members whose data overlaps another member, runs into the central directory, or whose
 *    sizes are impossible for their method or for the archive (more packed data than the
 *    file holds, more unpacked data than the method can make of it) are refused as damaged,
 *    before any disk space is counted for them; a member larger than the
 *    free space (less what the members being written beside it hold) is not started, and its
 *    message gives the free space; a member whose output grows past its declared size is stopped
 *    at once and fails as damaged. No member is refused for its compression ratio alone
 *    (disk images and sparse files shrink a thousandfold); a refused member's message names
 *    the reason. Memory does not grow with what a member claims:
 *    the decoders of one call, on all threads, share one allowance (a quarter of the
 *    machine's memory, between 256 MiB and 1.125 GiB); a member whose LZMA/XZ dictionary
 *    or Zstandard window or PPMd model may fill much of it waits for the others or runs alone, and one
 *    that asks for more than the allowance is refused as damaged (EngineDamaged).
 *  - the archive is read, never mapped into memory: one that shrinks or changes during
 *    the call fails the member being read as damaged ("the archive ends inside this
 *    member"), and the calling process never dies of it. Zeros that fill whole blocks of a
 *    file are left as holes (a sparse file), so a disk image does not fill the disk.
 * Restored: the modification time (the extended timestamp when present, else the DOS time
 * as local time) and the Unix permission bits, without setuid, setgid and sticky.
 * Supported methods: stored, deflate, Deflate64, bzip2, LZMA, XZ, Zstandard, PPMd (variant I,
 * restart and cut-off restoration), and the old PKZIP methods Shrink, Reduce and Implode;
 * encryption: ZipCrypto and
 * WinZip AES-128/192/256 (AE-1 and AE-2). Any other method, and an AES member of another
 * vendor version, is named in a message and the member skipped (EngineWarning).
 *
 * Memory that runs out is a lack of resources, like a full disk, never damage: the parallel
 * decoders make do with fewer threads (or one) first; a member that still cannot get its
 * memory fails with a message saying "not enough memory" (EngineWriteFailed), and one
 * that runs out between members ends the call there, saying so; the results record counts
 * what was done up to then.
 *
 * Messages (PrintCallback) are lines in the engine's own words, e.g. " extracting: a/b.txt",
 * "    testing: a/b.txt  OK", "skipped x: <why>", "kept the existing file <path>", and one
 * closing line: "N files extracted to <folder>[, M skipped][, K failed]", "N files tested,
 * no errors" ("N files tested, K with errors": N counts the damaged ones too) or, for a
 * listing, "N members, X bytes, Y bytes packed (Z% saved)"; a call that was stopped puts
 * "stopped after H of S members: " before it (H members handled of S selected). No
 * message ever holds a password. Each message is exactly one line: control characters of a name
 * (line breaks, escape sequences, C1 controls) appear in messages written out as \n, \r,
 * \t or \xHH; the listing's DirectoryEntryCallback and the files written keep the name
 * itself.
 */
#ifndef CRVXZIP10_H
#define CRVXZIP10_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(CRVXZIP10_BUILDING)
#define CRVXZIP10_API __attribute__((visibility("default")))
#else
#define CRVXZIP10_API
#endif

/* ---- Option block --------------------------------------------------------------------
 * Fifteen 32-bit words, then two addresses of zero-terminated texts. Words without a field
 * are sent as 0 and ignored by the engine.
 *
 * ExtractOnlyNewer       1: an existing file is replaced only when the member is newer
 *                        (modification time); older or equal members are skipped quietly.
 *                        Members without a file on disk are extracted. Consent to replace
 *                        is still needed (PromptToOverwrite or OverwriteExisting).
 * SpaceToUnderScore      1: spaces in the written file names become "_".
 * PromptToOverwrite      1: for an existing target file ask ReplaceCallback.
 * MessageLevel           0: report every action through PrintCallback, one line per call;
 *                        1: report only errors, warnings and the closing summary;
 *                        any other value: print nothing.
 * TestZip                1: decompress and check the CRC of every selected member and
 *                        write nothing.
 * ListContents           1: list only (DirectoryEntryCallback per member); 0: extract.
 * UseFolderNames         1: keep the members' folders below ExtractFolder; 0: write every
 *                        member straight into ExtractFolder.
 * OverwriteExisting      1: replace existing files without asking (when PromptToOverwrite
 *                        is 0). With both 0 an existing file is kept and a message says so.
 * ConvertCRToCRLF        1: text members (the archive marks them as text) get CR LF line
 *                        ends; a lone LF or CR becomes CR LF.
 * CaseSensitiveFileNames 1: include-list names must match member paths exactly;
 *                        0: they match regardless of ASCII letter case.
 * ZipFileName            the archive's path.
 * ExtractFolder          the folder to extract into (created when missing); empty: the
 *                        current folder.
 */
typedef struct UnzipOptions {
    int32_t ExtractOnlyNewer;       /*  0 */
    int32_t SpaceToUnderScore;      /*  4 */
    int32_t PromptToOverwrite;      /*  8 */
    int32_t MessageLevel;           /* 12 */
    int32_t Reserved5;              /* 16 */
    int32_t TestZip;                /* 20 */
    int32_t ListContents;           /* 24 */
    int32_t Reserved8;              /* 28 */
    int32_t Reserved9;              /* 32 */
    int32_t UseFolderNames;         /* 36 */
    int32_t OverwriteExisting;      /* 40 */
    int32_t ConvertCRToCRLF;        /* 44 */
    int32_t Reserved13;             /* 48 */
    int32_t CaseSensitiveFileNames; /* 52 */
    int32_t Reserved15;             /* 56 */
    char* ZipFileName;              /* 60 (64 on a 64-bit build) */
    char* ExtractFolder;            /* 64 (72 on a 64-bit build) */
} UnzipOptions;

/* ---- Overwrite responses (answers of ReplaceCallback) -------------------------------- */
enum OverwriteResponse {
    OverwriteNo = 100,   /* keep this file */
    OverwriteYes = 102,  /* replace this file */
    OverwriteAll = 103,  /* replace this and every further existing file of the call */
    OverwriteNone = 104  /* keep this and every further existing file of the call */
};

/* ---- Callbacks ------------------------------------------------------------------------ */

/* One line of text (no line break at its end), lLength bytes, not zero-terminated.
 * Returns 0. */
typedef int32_t (*PrintCallbackType)(const char* sText, uint32_t lLength);

/* Reserved slot of the callback record; the engine never calls it. */
typedef void (*SoundCallbackType)(void);

/* sPath: the zero-terminated path of a target file that exists already.
 * Returns an OverwriteResponse; any other value counts as OverwriteNo. */
typedef int32_t (*ReplaceCallbackType)(const char* sPath);

/* Fill sBuffer (lBufferSize bytes) with a zero-terminated password for the member sName.
 * Returns 0 when a password was given, 1 to give none (the member is skipped, result
 * EnginePassword). sPrompt is "Password for <name>" at the first ask and "wrong password
 * for <name>; enter it again" after a wrong one. A password that opened a member earlier in the call is tried first,
 * without asking; a wrong one is asked for again, at most three times per member, then
 * the member is skipped (EnginePassword). An empty answer is a wrong password. A WinZip AES
 * password is right only when the member's authentication code matches too (its 2-byte
 * check value matches a wrong password once in 65536), so altered AES data is asked for
 * again like a wrong password. */
typedef int32_t (*PasswordCallbackType)(char* sBuffer, int32_t lBufferSize, const char* sPrompt,
                                        const char* sName);

/* Called for every selected member before anything else of it (before ReplaceCallback and
 * PasswordCallback), with the member's archive path and uncompressed size. Returns 0 to go
 * on, 1 to stop the whole request (EngineStopped); the member and all after it are left
 * alone. */
typedef int32_t (*ServiceCallbackType)(const char* sName, uint64_t lSize);

/* One report per member of a listing (folders too), in archive order:
 *  1 uncompressed size, 2 compressed size (both 64-bit),
 *  3 percent saved (signed, 0 for an empty member),
 *  4..8 modification time in local time: month, day, four-digit year, hour, minute,
 *  9 a flag character ('d' for a folder, 'l' for a link, ' ' otherwise),
 *  10 the member's zero-terminated path in "/" form,
 *  11 the zero-terminated name of the compression method ("Stored", "Deflated", ...),
 *  12 the CRC-32, 13 'E' for an encrypted member, ' ' otherwise. */
typedef void (*DirectoryEntryCallbackType)(uint64_t lUncompressed, uint64_t lCompressed,
                                           int32_t iRatio, int32_t iMonth, int32_t iDay,
                                           int32_t iYear, int32_t iHour, int32_t iMinute,
                                           int32_t cFlag, const char* sPath,
                                           const char* sMethod, uint32_t lCRC,
                                           int32_t cEncrypted);

/* Figures the engine writes back after a call; callers need not read them. Extracting or
 * testing: MembersSeen the members selected (folders too), the others files and links by
 * how they ended (see MemberOutcome below). Listing: MembersSeen and MembersDone both the
 * members listed, the others 0. */
typedef struct EngineResults {
    uint32_t MembersSeen;
    uint32_t MembersDone;
    uint32_t MembersSkipped;
    uint32_t MembersFailed;
    uint32_t Reserved;
} EngineResults;

typedef struct EngineCallbacks {
    PrintCallbackType PrintCallback;                   /*  0 */
    SoundCallbackType SoundCallback;                   /*  4: always null */
    ReplaceCallbackType ReplaceCallback;               /*  8 */
    PasswordCallbackType PasswordCallback;             /* 12 */
    DirectoryEntryCallbackType DirectoryEntryCallback; /* 16 */
    ServiceCallbackType ServiceCallback;               /* 20 */
    EngineResults Results;                             /* 24: 20 bytes */
} EngineCallbacks;

/* ---- Name lists -----------------------------------------------------------------------
 * Slots 0..n-1 hold the names, slot n an empty text, the rest are null. A list with only
 * the empty text in slot 0 (or a null list) means "no names". At most 1023 names
 * (EngineBadParameter beyond). Include names select members whose archive paths equal them
 * (see CaseSensitiveFileNames); no wildcards. Members whose paths equal an exclude name are
 * left out. An include name that matches nothing is reported (EngineWarning; EngineNoMatch
 * when no name matched at all). */
#define NAMELIST_SLOTS 1024
typedef struct NameList {
    char* Name[NAMELIST_SLOTS];
} NameList;

/* ---- Version record ------------------------------------------------------------------- */
typedef struct EngineVersion {
    uint32_t StructureSize; /*  0: 64 */
    uint32_t SecondWord;    /*  4 */
    char FirstText[10];     /*  8: short build tag */
    char SecondText[20];    /* 18: build date */
    char ThirdText[10];     /* 38 */
    uint8_t Group1[4];      /* 48 */
    uint8_t Group2[4];      /* 52 */
    uint8_t Group3[4];      /* 56 */
    uint8_t Group4[4];      /* 60: major, minor, revision, spare */
} EngineVersion;

/* ---- Results of Wiz_SingleEntryUnzip -------------------------------------------------- */
enum EngineResult {
    EngineOk = 0,            /* everything requested was done */
    EngineWarning = 1,       /* done, but something was skipped (kept file, unsupported
                                method, unsafe name, ...); the messages say what */
    EngineDamaged = 2,       /* the archive or a member is damaged (bad CRC, truncated,
                                inconsistent headers) */
    EngineNotFound = 3,      /* the archive is missing, unreadable or not a ZIP archive */
    EngineBadParameter = 4,  /* a null record or an option value out of range */
    EngineNoMatch = 5,       /* no member matched the include list */
    EngineStopped = 6,       /* ServiceCallback asked to stop */
    EnginePassword = 7,      /* a password was not given, or was wrong */
    EngineWriteFailed = 8    /* a target file or folder could not be written, or memory
                                ran out (the message says "not enough memory") */
};

/* Lists or extracts the archive pOptions->ZipFileName. Returns an EngineResult; where
 * several apply, the most serious (highest value) is returned. */
CRVXZIP10_API int32_t Wiz_SingleEntryUnzip(int32_t lIncludeCount, NameList* pInclude,
                                           int32_t lExcludeCount, NameList* pExclude,
                                           UnzipOptions* pOptions, EngineCallbacks* pCallbacks);

/* ---- The extended call ----------------------------------------------------------------
 * Wiz_SingleEntryUnzipEx is Wiz_SingleEntryUnzip with one more record, UnzipExtras, for
 * callers that want per-member outcomes, a stop that acts inside a member, byte progress,
 * a chosen name encoding and the listing's further facts. A null pExtras makes it exactly
 * Wiz_SingleEntryUnzip. Every field may be null or 0; StructureSize must be
 * sizeof(UnzipExtras) (EngineBadParameter otherwise), so the record can grow at its end.
 *
 * The callbacks below are called on the caller's thread, in archive order, like the others,
 * and get pContext back as their first argument. */

/* How one selected member ended. */
enum MemberOutcome {
    MemberDone = 0,      /* extracted, tested OK, folder or link made */
    MemberKept = 1,      /* an existing file was kept as the options say (no consent to
                            overwrite, or the member is not newer); nothing was asked */
    MemberDeclined = 2,  /* the user declined: an overwrite answer No or None, or the
                            password request was answered with 1 */
    MemberFailed = 3,    /* damaged, wrong password, unsupported method, unsafe name or
                            link, or the target could not be written */
    MemberStopped = 4    /* the call was stopped while this member was in progress; it
                            left nothing behind */
};

/* Once per selected member that was started, after its last message. eResult is the
 * EngineResult the member contributes (EngineOk for MemberDone; e.g. EngineDamaged,
 * EnginePassword, EngineWriteFailed, EngineWarning for an unsupported method or unsafe
 * name); sReason is the engine's own words for why (empty for MemberDone), in the
 * messages' form (control characters written out). Members left alone because the call
 * was stopped before them get no outcome. Folder members get one too. Links that pass the
 * first check are made after every file and folder of the call; their outcome comes then,
 * after the other members'.
 *
 * The results record counts files and links (a folder only when it could not be made):
 * MembersDone the MemberDone ones, MembersSkipped the MemberKept and MemberDeclined ones,
 * MembersFailed the MemberFailed ones; a MemberStopped member counts in none. */
typedef void (*MemberOutcomeCallbackType)(void* pContext, const char* sName, int32_t eOutcome,
                                          int32_t eResult, const char* sReason);

/* Encryption of a member, as MemberDetails reports it. */
enum MemberEncryption {
    EncryptionNone = 0,
    EncryptionZipCrypto = 1,
    EncryptionAes128 = 2,
    EncryptionAes192 = 3,
    EncryptionAes256 = 4,
    EncryptionOther = 5 /* strong encryption or an AES extra the engine does not read */
};

/* Further facts about one member of a listing, given right after its
 * DirectoryEntryCallback. Texts are zero-terminated UTF-8 and live until the callback
 * returns. */
typedef struct MemberDetails {
    uint32_t StructureSize;   /* sizeof(MemberDetails) */
    uint32_t Method;          /* the compression method number as stored (for a WinZip AES
                                 member the one in its AES extra, not 99) */
    uint32_t UnixMode;        /* st_mode bits (type and permissions) when HasUnixMode */
    int32_t HasUnixMode;      /* 1 when the archive stores Unix attributes */
    int32_t Encryption;       /* a MemberEncryption */
    int32_t Zip64;            /* 1 when the member needs ZIP64 fields (a size or its offset
                                 of 4 GiB or more) */
    uint64_t LocalHeaderOffset; /* where its local header is in the file (a stub in front
                                   counted) */
    const char* Path;         /* as in DirectoryEntryCallback */
    const char* LinkTarget;   /* a link's target, read from its data (at most 4 KiB,
                                 decoded), as UTF-8 with control characters written out as
                                 in messages; empty when it cannot be read (encrypted,
                                 damaged, longer); null for a member that is not a link */
} MemberDetails;
typedef void (*MemberDetailsCallbackType)(void* pContext, const MemberDetails* pDetails);

/* Facts about the whole archive, given once, before the first member of a listing. */
typedef struct ArchiveDetails {
    uint32_t StructureSize;   /* sizeof(ArchiveDetails) */
    int32_t Zip64;            /* 1 when the archive has a ZIP64 end record */
    uint64_t ArchiveSize;     /* bytes of the file */
    uint64_t BytesAhead;      /* bytes before the first member (e.g. a self-extracting stub) */
    uint64_t MemberCount;
    const char* Comment;      /* the archive comment, decoded like names; may be empty */
    const char* NameEncoding; /* the encoding used for names without the UTF-8 flag:
                                 "CP437", "UTF-8", "CP932", "GB18030", "CP866", ... or,
                                 when the caller chose one, its name in capitals */
} ArchiveDetails;
typedef void (*ArchiveDetailsCallbackType)(void* pContext, const ArchiveDetails* pDetails);

typedef struct UnzipExtras {
    uint32_t StructureSize;                       /* sizeof(UnzipExtras) */
    void* pContext;                               /* handed back to the callbacks below */
    MemberOutcomeCallbackType MemberOutcomeCallback;
    MemberDetailsCallbackType MemberDetailsCallback;
    ArchiveDetailsCallbackType ArchiveDetailsCallback;
    /* Any thread may set *pStop to non-zero (an atomic store) to stop the call: the member
     * in progress ends within a fraction of a second, also inside a large member, leaves
     * nothing behind and reports MemberStopped; the call returns EngineStopped (or a more
     * serious result seen before), like a ServiceCallback answering 1. Read between members
     * and for every buffer of a member's data. */
    int32_t* pStop;
    /* The engine adds the uncompressed bytes it has decoded (tested or written) as it goes,
     * with atomic adds, one per buffer; any thread may read it for progress. Bytes of a try
     * with a wrong password are taken back. */
    uint64_t* pBytesDone;
    /* Names (and the comment) without the UTF-8 flag or a Unicode path extra: null or ""
     * detects the likeliest encoding over all such names of the archive (CP437 when nothing
     * is likelier); otherwise an encoding name such as "CP932", "GBK", "CP866", "UTF-8",
     * "ISO-8859-2" (EngineBadParameter for one the engine does not know, or one that does
     * not keep ASCII as it is). Include and exclude names are matched against the names as
     * decoded: a caller that listed with a chosen encoding extracts with the same one. */
    const char* NameEncoding;
} UnzipExtras;

CRVXZIP10_API int32_t Wiz_SingleEntryUnzipEx(int32_t lIncludeCount, NameList* pInclude,
                                             int32_t lExcludeCount, NameList* pExclude,
                                             UnzipOptions* pOptions,
                                             EngineCallbacks* pCallbacks,
                                             UnzipExtras* pExtras);

/* Fills the version record; returns 0. */
CRVXZIP10_API int32_t UzpVersion2(EngineVersion* pVersion);

#ifdef __cplusplus
}
#endif

/* ---- Layout checks -------------------------------------------------------------------- */
#ifdef __cplusplus
#define CRVX_STATIC_ASSERT static_assert
#else
#define CRVX_STATIC_ASSERT _Static_assert
#endif
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, PromptToOverwrite) == 8, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, TestZip) == 20, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, ListContents) == 24, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, UseFolderNames) == 36, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, CaseSensitiveFileNames) == 52, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, Reserved15) == 56, "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, ZipFileName) == (sizeof(void*) == 4 ? 60 : 64),
                   "UnzipOptions layout");
CRVX_STATIC_ASSERT(offsetof(UnzipOptions, ExtractFolder) == (sizeof(void*) == 4 ? 64 : 72),
                   "UnzipOptions layout");
CRVX_STATIC_ASSERT(sizeof(EngineResults) == 20, "EngineResults layout");
CRVX_STATIC_ASSERT(offsetof(EngineCallbacks, ReplaceCallback) == 2 * sizeof(void*),
                   "EngineCallbacks layout");
CRVX_STATIC_ASSERT(offsetof(EngineCallbacks, ServiceCallback) == 5 * sizeof(void*),
                   "EngineCallbacks layout");
CRVX_STATIC_ASSERT(offsetof(EngineCallbacks, Results) == 6 * sizeof(void*),
                   "EngineCallbacks layout");
CRVX_STATIC_ASSERT(sizeof(NameList) == NAMELIST_SLOTS * sizeof(void*), "NameList layout");
CRVX_STATIC_ASSERT(offsetof(EngineVersion, FirstText) == 8, "EngineVersion layout");
CRVX_STATIC_ASSERT(offsetof(EngineVersion, SecondText) == 18, "EngineVersion layout");
CRVX_STATIC_ASSERT(offsetof(EngineVersion, ThirdText) == 38, "EngineVersion layout");
CRVX_STATIC_ASSERT(offsetof(EngineVersion, Group1) == 48, "EngineVersion layout");
CRVX_STATIC_ASSERT(offsetof(EngineVersion, Group4) == 60, "EngineVersion layout");
CRVX_STATIC_ASSERT(sizeof(EngineVersion) == 64, "EngineVersion layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
CRVX_STATIC_ASSERT(sizeof(UnzipOptions) == 68, "UnzipOptions size");
CRVX_STATIC_ASSERT(sizeof(EngineCallbacks) == 44, "EngineCallbacks size");
CRVX_STATIC_ASSERT(sizeof(NameList) == 4096, "NameList size");
#endif
#undef CRVX_STATIC_ASSERT

#endif /* CRVXZIP10_H */

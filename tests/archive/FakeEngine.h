#pragma once
// A stand-in engine library for tests: it records exactly what the binding hands over and
// replays a scripted list of callbacks during every Wiz_SingleEntryUnzipEx call.
#include "platform/unzipengine/crvxzip10.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#define FAKE_ENGINE_API __attribute__((visibility("default")))

// The 13 values of one member report, as the engine passes them.
struct FakeReport {
    uint64_t lUncompressed = 0;
    uint64_t lCompressed = 0;
    int32_t iRatio = 0;
    int32_t iMonth = 1, iDay = 1, iYear = 2000, iHour = 0, iMinute = 0;
    int32_t cFlag = ' ';
    std::string sPath;
    std::string sMethod = "Stored";
    uint32_t lCRC = 0;
    int32_t cEncrypted = ' ';
};

// The extended call's listing facts of one member and of the archive.
struct FakeDetails {
    uint32_t lMethod = 0, lUnixMode = 0;
    int32_t bHasUnixMode = 0, eEncryption = EncryptionNone, bZip64 = 0;
    std::string sPath;                       // empty: the path of the Entry step before
    std::optional<std::string> sLinkTarget;  // null for a member that is not a link
};
struct FakeArchive {
    int32_t bZip64 = 0;
    uint64_t lSize = 0, lBytesAhead = 0, lMembers = 0;
    std::string sComment, sNameEncoding;
};

struct FakeStep {
    // WaitForStop waits (at most 20 s) until the caller sets the stop flag, as a long member
    // would, and the call then answers EngineStopped.
    enum Kind { Print, Replace, Password, Service, Entry, Outcome, Details, Archive, AddBytes, WaitForStop };
    explicit FakeStep(Kind e) : eKind(e) {}

    Kind eKind;
    std::string sText;          // Print: the bytes (lLength of them are passed); Replace, Service: the path
    uint32_t lLength = 0;       // Print
    int32_t lBufferSize = 256;  // Password (sText: the member's name, "member" when empty)
    FakeReport tReport;         // Entry
    int32_t eOutcome = MemberDone, eResult = EngineOk;  // Outcome (sText: the name)
    std::string sReason;        // Outcome
    FakeDetails tDetails;       // Details
    FakeArchive tArchive;       // Archive
    uint64_t lBytes = 0;        // AddBytes
    std::string sPrompt = "Password:";  // Password
};

// What one engine call saw and answered.
struct FakeCall {
    int32_t lIncludeCount = 0;
    int32_t lExcludeCount = 0;
    bool bIncludeNull = false, bExcludeNull = false;
    std::vector<std::optional<std::string>> vInclude; // all 1024 slots
    std::vector<std::optional<std::string>> vExclude;
    std::array<uint8_t, 60> aWords{};                 // the fifteen option words, raw bytes
    std::vector<uint8_t> vPadding;                    // bytes between the words and the first text address
    std::optional<std::string> sZipFileName, sExtractFolder;
    bool bSoundNull = false, bCallbacksSet = false;
    std::vector<uint8_t> vResultsArea;                // the 20 bytes after the callback addresses
    std::vector<int32_t> vAnswers;                    // one per returning step (Print, Replace, Password, Service)
    std::vector<std::string> vPasswords;              // buffer contents up to and including the first zero byte
    // What the extended call's record held.
    uint32_t lExtrasSize = 0;
    bool bContext = false, bStopGiven = false, bBytesGiven = false;
    std::optional<std::string> sNameEncoding;
    bool bSawStop = false;                            // WaitForStop ended by the stop flag
};

struct FakeEngineState {
    std::vector<FakeStep> vScript;   // replayed in every call
    int32_t lResult = 0;
    EngineResults tResults{};        // written into the callback record at the end of a call
    std::optional<int32_t> lWriteMessageLevel; // written into the option block during the call
    std::vector<FakeCall> vCalls;

    // UzpVersion2
    std::vector<uint8_t> vVersionIn;      // the 64 bytes as received
    std::string sFirstText = "fake";      // written with its terminator (when it fits)
    std::array<uint8_t, 4> aGroup4{1, 2, 3, 9};
    int lVersionCalls = 0;
};

FAKE_ENGINE_API FakeEngineState& FakeEngine();

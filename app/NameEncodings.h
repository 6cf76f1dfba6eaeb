#pragma once
// The encodings the Name Encoding menu offers for names stored without the UTF-8 flag: the
// engine's name for each and the caption the menu shows. The first, with an empty name,
// lets the engine detect the encoding.
#include <QString>
#include <vector>

struct NameEncodingChoice {
    QString sEngineName;  // as the engine takes it (an iconv name); empty: detect
    QString sCaption;
};

// In menu order, captions translated.
std::vector<NameEncodingChoice> NameEncodingChoices();

// Whether the engine can read names in sName: the system's converter knows it and it keeps
// ASCII as it is (paths are split at their ASCII separators), as the engine requires. Lets
// the command line refuse a misspelt name before any archive is touched.
bool NameEncodingUsable(const QString& sName);

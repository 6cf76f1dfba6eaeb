#pragma once
// Where a run without the window gets passwords: the first line of a password file, or the
// terminal, asked without echo when standard input is one. Never the command line, and
// nothing here prints a password.
#include <QString>

#include <optional>

class PasswordSource
{
public:
    // No file: the terminal when standard input is one, else none (every request declined).
    PasswordSource() = default;
    // The first line of sFile without its line end; false with sError set when the file
    // cannot be read or its first line is empty.
    bool ReadFile(const QString& sFile, QString& sError);

    // The answer to one request of the engine for sMember; nothing declines. sPrompt is the
    // engine's prompt (it says so when the last password was wrong).
    std::optional<QString> Ask(const QString& sArchive, const QString& sMember, const QString& sPrompt);

    bool FromFile() const { return m_bFile; }
    bool Interactive() const;

private:
    bool m_bFile = false;
    QString m_sPassword;
};

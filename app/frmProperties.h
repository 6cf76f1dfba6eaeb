#pragma once
// File > Properties: the listed archive's facts and its comment. Every text that comes from
// the archive is plain text with its hidden characters marked.
#include "app/ArchiveProperties.h"

#include <QDialog>

class QFormLayout;
class QLabel;
class QPlainTextEdit;

class frmProperties : public QDialog
{
    Q_OBJECT
public:
    frmProperties(const ArchiveProperties& tFacts, QWidget* pOwner);

    // The value shown for a row, by its caption; empty when there is no such row.
    QString Value(const QString& sCaption) const;
    QPlainTextEdit* txtComment = nullptr;

    // sComment as the box shows it: each line through VisibleText, the line breaks kept.
    static QString CommentText(const QString& sComment);

private:
    void AddRow(const QString& sCaption, const QString& sValue);

    QFormLayout* m_pForm = nullptr;
};

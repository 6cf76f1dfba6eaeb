#include "platform/folderbrowse/tarnBrowseSettings.h"

#include "platform/folderbrowse/tarnFolderBrowse.h"

void tarnBrowseSettings::SetOptionFlag(bool bOptionFlag)
{
    m_bOptionFlag = bOptionFlag;
}

void tarnBrowseSettings::SetOptionText(const QString& sOptionText)
{
    m_sOptionText = sOptionText;
    m_oBrowse.ShowOptionText();
}

QString tarnBrowseSettings::SelectedPath() const
{
    return m_oBrowse.CurrentPath();
}

void tarnBrowseSettings::SetSelectedPath(const QString& sPath)
{
    m_oBrowse.SelectPath(sPath);
}

#pragma once
// The OLE font object that the font dialog reads and fills: name, size in points (a currency
// value, four fractional digits), weight and the four styles. Bold and Weight are two views
// of one value, as in the OLE font: setting Bold sets the weight to 700 or 400, and a weight
// above 550 reads as bold.
#include <QString>
#include <cstdint>

class StdFont
{
public:
    StdFont() = default;
    StdFont(const QString& sName, double dSize) : m_sName(sName) { SetSize(dSize); }

    const QString& Name() const { return m_sName; }
    void SetName(const QString& sName) { m_sName = sName; }

    // Points, kept to four fractional digits.
    double Size() const { return static_cast<double>(m_cySize) / 10000.0; }
    void SetSize(double dSize);

    bool Bold() const { return m_iWeight > 550; }
    void SetBold(bool bBold) { m_iWeight = bBold ? 700 : 400; }
    bool Italic() const { return m_bItalic; }
    void SetItalic(bool b) { m_bItalic = b; }
    bool Underline() const { return m_bUnderline; }
    void SetUnderline(bool b) { m_bUnderline = b; }
    bool Strikethrough() const { return m_bStrikethrough; }
    void SetStrikethrough(bool b) { m_bStrikethrough = b; }
    int16_t Weight() const { return m_iWeight; }
    void SetWeight(int16_t iWeight) { m_iWeight = iWeight; }

private:
    QString m_sName = QStringLiteral("MS Sans Serif");
    int64_t m_cySize = 82500; // 8.25 points
    int16_t m_iWeight = 400;
    bool m_bItalic = false;
    bool m_bUnderline = false;
    bool m_bStrikethrough = false;
};

#pragma once

#include <QColor>
#include <QLabel>
#include <QString>
#include <vector>

class Ticker;

// One element of the screen's display-unit tree: a label that reads geometry, colours,
// font, alignment, picture and text from its definition element and builds one child
// unit per child element. It flashes between two colour sets and re-reads its text
// when the language changes.
class AtomDisplayUnit : public QLabel
{
    Q_OBJECT

public:
    // Builds the unit and its whole subtree from the definition element internalName.
    AtomDisplayUnit(const QString &internalName, QWidget *parent = nullptr,
                    Qt::WindowFlags flags = Qt::WindowFlags());
    ~AtomDisplayUnit() override;

    // The first direct child with that ID; none is fatal.
    AtomDisplayUnit *getAtomDisplayUnitByID(int id);
    // The first direct child with a non-zero action type; none is fatal.
    AtomDisplayUnit *getDisplayValueItem();

    // Re-reads the texts of the whole subtree; false when the unit's attributes are missing.
    bool updateLanguageFromRepository();
    // True when the text fits the unit; reports a text that does not and missing glyphs.
    bool checkSize() const;

    // This unit only.
    void setPenColor(const QColor &color);
    void setPenFlashColor(const QColor &color);
    // This unit and all its descendants.
    void setFillColor(const QColor &color);
    void setFillFlashColor(const QColor &color);

    void startFlashing(int periodMs);
    void stopFlashing();
    bool isFlashing() const;

    void showChildren();
    void hideChildren();

    QString getInternalName() const { return internalName; }
    unsigned int getID() const { return id; }
    int getParameterId() const { return parameterId; }
    int getActionType() const { return actionType; }
    bool getFlashPhase() const { return flashPhase; }
    QColor getPenColor() const { return penColor; }
    QColor getPenFlashColor() const { return penFlashColor; }
    QColor getFillColor() const { return fillColor; }
    QColor getFillFlashColor() const { return fillFlashColor; }
    const std::vector<AtomDisplayUnit *> &getChildren() const { return children; }

public slots:
    void toggleDisplay();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fillFromRepository();
    void readTokensFromRepository(const QString &name);
    // Shows the colours of the phase here and in every descendant.
    void showPhaseColors(bool flash);

    unsigned int id = 0;
    std::vector<AtomDisplayUnit *> children;
    QString internalName;
    int parameterId = -1;
    Ticker *flashTimer = nullptr;
    bool flashPhase = false;
    QColor penColor;
    QColor penFlashColor;
    QColor fillColor;
    QColor fillFlashColor;
    int actionType = 0;
};

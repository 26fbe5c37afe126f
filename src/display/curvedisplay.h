#pragma once

#include <QWidget>
#include <array>

class AtomDisplayUnit;
class CO2Curve;
class FlowCurve;
class Manometer;
class PressureCurve;
class QGridLayout;
class QLabel;

// The central area of the device screen: up to three panels chosen by CURVE_VIEW (pressure,
// flow and CO2 curves, the row of measure fields) under the pressure gauge, the inhalation
// picture and the permanent-mute symbol. Each curve tick pushes the newest values into it.
class CurveDisplay : public QWidget
{
    Q_OBJECT

public:
    enum CURVE {
        NULL_CURVE = 0,
        PRESSURE_CURVE = 1,
        FLOW_CURVE = 2,
        CO2_CURVE = 3,
        MEASURE_FIELDS = 4,
    };

    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 380;
    static constexpr int ROW_COUNT = 3;
    // No CURVE_VIEW is shown yet, so the first tick applies the setting.
    static constexpr int NO_CURVE_VIEW = 5;
    // The measure fields by ID.
    enum MeasureField { PEAK_FIELD = 0, PLATEAU_FIELD = 1, MEAN_FIELD = 2, LEAK_FIELD = 3 };
    static constexpr int MEASURE_FIELD_COUNT = 4;

    explicit CurveDisplay(QWidget *parent = nullptr);
    ~CurveDisplay() override;

    // Puts the panels into rows 0 to 2; the rows after the first NULL_CURVE stay empty.
    void setCurves(CURVE curve1, CURVE curve2, CURVE curve3);
    // The work of one 25-ms curve tick.
    void drawCurveValues();
    void clearCurves();

    CURVE getCurve(int row) const;
    int getCurveViewShown() const { return curveViewShown; }
    int getCO2UnitShown() const { return co2UnitShown; }
    PressureCurve *getPressureCurve() const { return pressureCurve; }
    FlowCurve *getFlowCurve() const { return flowCurve; }
    CO2Curve *getCO2Curve() const { return co2Curve; }
    // The view re-reads their texts after a language change.
    AtomDisplayUnit *getMeasureFields() const { return measureFields; }
    // The value label of a measure field; null when the definition lacks it.
    AtomDisplayUnit *getMeasureValueLabel(int fieldId) const;
    Manometer *getManometer() const { return manometer; }
    QLabel *getInhalationLabel() const { return inhalationLabel; }
    QLabel *getMuteLabel() const { return muteLabel; }

public slots:
    void updateNachtModus(int id, int value);
    void updateMuted(int id, int value);

private:
    void updateVisibleCurves();
    void updatePressureLine();
    void updateCO2Unit();
    void updateMeasureFields();
    void setMeasureFieldValue(int fieldId, int value);
    QWidget *panelOf(CURVE curve) const;

    PressureCurve *pressureCurve = nullptr;
    FlowCurve *flowCurve = nullptr;
    CO2Curve *co2Curve = nullptr;
    QGridLayout *gridLayout = nullptr;
    int curveViewShown = NO_CURVE_VIEW;
    AtomDisplayUnit *measureFields = nullptr;
    Manometer *manometer = nullptr;
    QLabel *inhalationLabel = nullptr;
    QLabel *muteLabel = nullptr;
    std::array<CURVE, ROW_COUNT> curveSlots;
    int co2UnitShown = 0;
};

#pragma once

#include "datapool/integereinstellparameter.h"
#include "servicemode/cdoublelabel.h"

// A value field of the preset editor: shows the preset of one setting for one ventilation
// mode and patient group in the form the device uses for that setting, and steps it.
class CPresetEditLabel : public CDoubleLabel
{
public:
    static constexpr float DEFAULT_FRACTION = 0.75f;

    CPresetEditLabel(QWidget *parent, int epId, IntegerEinstellParameter::PATIENT_TYPE patient,
                     int vMode);

    // Shows the current preset.
    void draw();
    // One encoder step of the preset (increase: up); returns whether the preset changed.
    bool upDown(bool increase);

    int getEpId() const { return epId; }
    IntegerEinstellParameter::PATIENT_TYPE getPatient() const { return patient; }
    int getVMode() const { return vMode; }

private:
    int epId;
    IntegerEinstellParameter::PATIENT_TYPE patient;
    int vMode;
};

#pragma once

#include "servicemode/cstandardpage.h"
#include "servicemode/missiontext.h"

#include <QString>

class QLabel;

// "File Import/Export": copies the device's logs, its stored missions (as text) and its
// screenshots into the device folder "/Kavix-SN<serial number>/" of the USB stick, and writes
// and reads the signed presets file "/vq-presets.xml" at the stick's top level. The stick is
// mounted for one row action at a time.
class CPageFileExport : public CStandardPage
{
public:
    enum Row {
        ROW_SERVICE_FILES = 0,
        ROW_MISSIONS = 1,
        ROW_SCREENSHOTS = 2,
        ROW_EXPORT_PRESETS = 3,
        ROW_IMPORT_PRESETS = 4,
        ROW_BACK = 5,
    };
    static constexpr int LEFT_ROWS = 5;
    static constexpr int RIGHT_ROWS = 6;
    // How long a stored mission may take to be read before its export fails.
    static constexpr int MISSION_READ_TIMEOUT_MS = 10000;

    CPageFileExport(QWidget *parent, int id, CStandardView *view);

    void enterAction() override;
    bool enterEditMode() override;
    void leaveEditMode() override;
    int keyPressEvent(int key) override;
    using CAtomPage::keyPressEvent;

    // The device folder on the stick followed by sub (the folder itself, ending in "/", when
    // sub is empty), created when missing. Empty when it cannot be used: no stick directory,
    // or a link or another kind of file in the place of a folder.
    static QString getUsbPath(const QString &sub);

    // The three logs, each as its older half followed by its current half, into the device
    // folder. False when any of them could not be copied.
    static bool exportServiceFiles();
    // Every stored mission as a text file in dir. False when a mission could not be read
    // completely in time or a file could not be written; the other missions are exported all
    // the same.
    static bool exportMissions(const QString &dir, QLabel *status);
    static bool exportMissions(const QString &dir, QLabel *status,
                               const MissionText::Columns &columns, int readTimeoutMs);
    // Copies every file of the data directory's "screenshots" folder into the device folder's
    // "screenshots". False when there is none or any copy failed.
    static bool exportScreenshots(QLabel *status);
    // The presets document, signed, as "/vq-presets.xml" on the stick.
    static bool exportPresets();
    // Applies "/vq-presets.xml" of the stick (presets, mode configuration, misc values and
    // language only).
    static bool importPresets();

    static QString presetsPath();

private:
    // Runs the action of the cursor row; text is the row's text on success.
    bool runRowAction(QString *text);
};

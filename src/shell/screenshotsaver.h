#pragma once

#include <QDir>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>

class QFileDialog;
class QWidget;

// Saves pictures of the device screen where the developer chooses: one picture, or one per
// language, each in a folder named by its language code under the chosen directory. Files and
// the folders made for them are owner-only whatever the umask.
class ScreenshotSaver : public QObject
{
    Q_OBJECT

public:
    struct Picture
    {
        // Empty for a single picture.
        QString language;
        QPixmap picture;
    };

    // PNG quality of the saved pictures.
    static constexpr int PNG_QUALITY = 50;

    explicit ScreenshotSaver(QWidget *parent);

    // Grabs the widget and asks for a file name.
    void saveScreenshot(QWidget *widget);
    // Grabs the widget once in every language of the data pool, the active language
    // restored afterwards, and asks once for a file name.
    void saveScreenshotAllLang(QWidget *widget);

    QFileDialog *fileDialog();
    const QList<Picture> &getPictures() const { return pictures; }

public slots:
    // Saves the pictures under the chosen file's directory and name.
    void fileSelected(const QString &file);

private:
    void openDialog();

    QList<Picture> pictures;
    QWidget *parentWidget = nullptr;
    QFileDialog *dialog = nullptr;
    QDir lastDirectory;
};

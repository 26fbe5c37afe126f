#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <QtGlobal>

// The service-mode store "Datenpool.xml" in the data directory: presets per ventilation mode
// and patient group, enabled modes, serial numbers, the persistent settings, language,
// operating time and hygiene-filter due time, signed with its MD5. Values sit in elements
// addressed by slash paths below the root "ServiceMode", in an attribute "int" or "string".
// Every save first reads the existing file and changes only its own elements, so elements
// written by others (the service passwords) are kept. Each static operation works on a local
// document.
class XmlDatenPool : public QDomDocument
{
public:
    enum Form { FULL = 0, EXPORT = 1 };

    // Applies the store to the data pool (then saves it); false when the store is unusable.
    static bool load();
    // Writes the current state into the store in the full form.
    static bool save();
    // Applies the older unsigned "servicemode_presets.xml" to the data pool, then saves it.
    static bool loadLegacy();

    // The string attribute at the path; empty when it is missing. ok reports whether the
    // store could be read.
    static QString getString(const QString &path, bool *ok = nullptr);
    // Sets the string attribute at the path and writes the store; a missing store is created
    // from the current state. False when nothing was written.
    static bool setString(const QString &path, const QString &value);

    // The presets document for the USB stick; it holds no service password.
    static QDomDocument exportPresets();
    // Applies only the presets, the mode configuration, the misc values and the language of
    // a signed presets file to the data pool and the store. Passwords, serial numbers and
    // the operating time stay as they are. All or nothing: true when the store and the data
    // pool file were both written; otherwise the values applied, the store and the data pool
    // file are as they were before.
    static bool importPresets(const QString &filePath);
    // The store brought up to date in the form, signed, without the service passwords.
    static QByteArray getSignedXml(int form);

    // The element name of a setting that has presets in the store, else null.
    static const char *parameterXmlName(int id);

    static QString xmlPath();
    static QString legacyPath();

private:
    enum Scope { ALL, PRESET_FILE };
    struct PresetState;

    // rejected: whether a file was there but failed its checks.
    bool loadXml(const QString &path, bool *rejected = nullptr);
    bool saveXml(const QString &path);
    void setUtf8Declaration();

    QDomElement elementForPath(const QString &path);
    QDomElement findElement(const QString &path) const;
    bool getInt(const QString &path, int *out) const;
    bool getInt64(const QString &path, qint64 *out) const;
    bool getStringAttr(const QString &path, QString *out) const;
    bool getIntFromString(const QString &path, int *out) const;
    void setInt(const QString &path, qint64 value);
    void setStringAttr(const QString &path, const QString &text);

    void storeParameters(Form form);
    // Applies the document to the data pool without saving it; false without a data pool.
    bool applyParameters(Scope scope);
    bool applyLegacy();
    void removePasswords();
};

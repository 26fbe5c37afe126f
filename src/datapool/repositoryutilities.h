#pragma once

#include <QDomDocument>
#include <QDomElement>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <list>

class QPixmap;

// One attribute of a definition element, or its label ("LABEL") made from a child tr.
struct NameValue
{
    QString name;
    QString value;
    // True only for the label made from a child tr element.
    bool translated = false;
};

// A missing translation or a text that does not fit its field.
struct TransErData
{
    TransErData() = default;
    TransErData(const QString &language, const QString &key, const QString &error,
                const QString &detail, QPixmap *pixmap)
        : language(language)
        , key(key)
        , error(error)
        , detail(detail)
        , pixmap(pixmap)
    {
    }

    QString language;
    QString key;
    QString error;
    QString detail;
    // Valid only while the signal is being delivered.
    QPixmap *pixmap = nullptr;
};
Q_DECLARE_METATYPE(TransErData)

// Read-only access to the compiled-in definition and the texts of the active language.
// Keys are slash paths below the root, e.g. "/MainApplication/MenuSection/Sprache/Titel".
class RepositoryUtilities : public QObject
{
    Q_OBJECT

public:
    RepositoryUtilities();
    ~RepositoryUtilities() override;

    // Makes the language of the code active; the previous one stays when it fails.
    bool setActiveLanguage(const char *code);

    // Tag names of the child elements of key, in document order.
    bool getKeyList(const QString &key, QStringList *list);
    // Every attribute of key, then its translated label.
    bool getAttributes(const QString &key, std::list<NameValue> *list);
    // The first entry of getAttributes with that name.
    bool getAttribute(const QString &key, const QString &name, QString *value);
    // The value of the first "LABEL" entry, empty when there is none.
    QString getLabel(const QString &key);

    // Emits translationError when a receiver is connected; false when none is.
    bool reportTranslationError(const TransErData &data);
    // True while a receiver is connected to translationError.
    bool hasTranslationErrorReceiver() const;

signals:
    void translationError(TransErData data);

protected:
    // Parses the file into document; a missing or broken file takes the fatal-error path.
    bool loadXML(const QString &path, QDomDocument &document);

    QDomDocument document;

private:
    void init();
    QDomElement findEntry(const QString &key, bool *found);
    QDomElement findEntry(char *remainingPath, QDomElement parent, bool *found);
    bool insertTranslations(const QDomElement &element, std::list<NameValue> *list,
                            const QString &key);
    bool findTranslation(const QString &key, NameValue *label);
    QString getActiveLanguageName() const;

    QDomDocument languageDocument;
    QDomElement languageElement;
};

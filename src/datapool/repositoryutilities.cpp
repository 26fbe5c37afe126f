/*
 * Answers slash-path keys from an XML definition with child tag names, attributes and a translated
 * label. The constructor parses the definition, so it is ready before the first lookup, and
 * findEntry then walks it one path component at a time. getAttributes adds a label built from a
 * child tr, and findTranslation replaces its default text from the shared languageElement that
 * setActiveLanguage sets. getAttribute and getLabel pick their value out of the list that
 * getAttributes builds.
 */
#include "repositoryutilities.h"

#include "app/logging.h"

#include <QFile>
#include <QMetaMethod>
#include <QPixmap>
#include <cstring>

namespace {

const QString DEFINITION_PATH = QStringLiteral(":/Resources/mainapplication.xml");
const QString LANGUAGE_PATH = QStringLiteral(":/Resources/lang/");
const QString ROOT_PREFIX = QStringLiteral("/MainApplication/");
const QString PARAMETER_PREFIX
    = QStringLiteral("/MainApplication/EinstellParameterSection/EINSTELL_PARAMETER/");

// Keys are shorter than this (the walk works on a fixed buffer).
constexpr int SIZE = 150;

} // namespace

RepositoryUtilities::RepositoryUtilities()
{
    init();
}

RepositoryUtilities::~RepositoryUtilities() = default;

void RepositoryUtilities::init()
{
    // loadXML calls fatalError itself before it returns false, so this branch runs only if that
    // call comes back.
    if (!loadXML(DEFINITION_PATH, document)) {
        VLOG(LOG_LEVEL_FATAL, "failed to load repository from file '%s'!",
             qPrintable(DEFINITION_PATH));
        fatalError();
    }
}

bool RepositoryUtilities::loadXML(const QString &path, QDomDocument &target)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        VLOG(LOG_LEVEL_FATAL, "Failed to open xml file '%s'", qPrintable(path));
        fatalError();
        return false;
    }
    QString message;
    int line = 0;
    int column = 0;
    if (!target.setContent(&file, &message, &line, &column)) {
        VLOG(LOG_LEVEL_FATAL, "Error reading xml file '%s' at line %d, column %d: %s.",
             qPrintable(path), line, column, qPrintable(message));
        fatalError();
        return false;
    }
    return true;
}

// The code serves twice: "en" opens en.xml under LANGUAGE_PATH, and that file must hold a language
// element whose name attribute is also "en".
bool RepositoryUtilities::setActiveLanguage(const char *code)
{
    if (!VASSERT(code))
        return false;
    const QString path = LANGUAGE_PATH + QString::fromLatin1(code) + QStringLiteral(".xml");

    // Parsed aside, so a failure leaves the active language untouched.
    QDomDocument loaded;
    if (!loadXML(path, loaded)) {
        VLOG_ERROR("failed to load language file '%s'!", qPrintable(path));
        return false;
    }

    const QDomElement base = loaded.documentElement();
    if (!VASSERT(!base.isNull()))
        return false;
    const QString wanted = QString::fromLatin1(code);
    // nextSibling steps over nodes of every kind, so a comment between two language elements is
    // logged as an unexpected tag and skipped.
    for (QDomNode node = base.firstChildElement(QStringLiteral("language")); !node.isNull();
         node = node.nextSibling()) {
        const QDomElement language = node.toElement();
        if (language.isNull() || language.tagName() != QLatin1String("language")) {
            VLOG_ERROR("unexpected tag.");
            continue;
        }
        if (language.attribute(QStringLiteral("name")) == wanted) {
            // Both handles change together: QDom objects share their data, and languageDocument
            // keeps alive the tree that languageElement points into.
            languageDocument = loaded;
            languageElement = language;
            return true;
        }
    }
    VLOG_ERROR("language '%s' not found", code);
    return false;
}

// Splits off the root component and leaves the rest to the overload below. The key needs its
// leading slash and one after the root name: "/MainApplication/" gives the root element,
// "/MainApplication" is not found, and "/MainApplication/MenuSection/Titel" continues with
// "MenuSection/Titel".
QDomElement RepositoryUtilities::findEntry(const QString &name, bool *found)
{
    *found = false;
    // The lookup goes on whatever this check returns. The buffer is protected by left, which cuts
    // the key to 149 characters and so leaves room for the terminator.
    VASSERT(name.length() < SIZE);

    char buffer[SIZE];
    const QByteArray latin = name.left(SIZE - 1).toLatin1();
    std::memcpy(buffer, latin.constData(), static_cast<size_t>(latin.size()));
    buffer[latin.size()] = '\0';

    // The first component names the root element and is not compared.
    char *first = std::strchr(buffer, '/');
    char *second = first ? std::strchr(first + 1, '/') : nullptr;
    if (!second) {
        VLOG_ERROR("not found");
        return QDomElement();
    }
    const QDomElement root = document.documentElement();
    if (second[1] == '\0') {
        *found = !root.isNull();
        return root;
    }
    return findEntry(second + 1, root, found);
}

// Overwrites the slashes in remainingPath with terminators, so it needs a writable buffer. With
// several siblings of one tag it takes the first. The empty component is handled apart because
// firstChildElement with an empty name would return the first child of whatever tag.
QDomElement RepositoryUtilities::findEntry(char *remainingPath, QDomElement parent, bool *found)
{
    for (;;) {
        char *slash = std::strchr(remainingPath, '/');
        if (slash)
            *slash = '\0';
        // An empty component names no element.
        const QDomElement child = *remainingPath
            ? parent.firstChildElement(QString::fromLatin1(remainingPath))
            : QDomElement();
        if (child.isNull()) {
            VLOG_ERROR("not found");
            *found = false;
            return QDomElement();
        }
        // The path ends here with or without a trailing slash.
        if (!slash || slash[1] == '\0') {
            *found = true;
            return child;
        }
        remainingPath = slash + 1;
        parent = child;
    }
}

// The list is cleared before the lookup, so an unknown key leaves it empty. Repeated tags are
// listed repeatedly, and a stray text node is logged without failing the call.
bool RepositoryUtilities::getKeyList(const QString &key, QStringList *list)
{
    if (!VASSERT(list))
        return false;
    list->clear();
    bool found = false;
    const QDomElement element = findEntry(key, &found);
    if (!found) {
        VLOG_ERROR("key not found: %s", qPrintable(key));
        return false;
    }
    for (QDomNode node = element.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (node.isComment())
            continue;
        if (node.isElement()) {
            const QDomElement a = node.toElement();
            if (VASSERT(!a.isNull()))
                list->append(a.tagName());
            continue;
        }
        VLOG_ERROR("in key '%s': expected an Element but found something else. Ignored",
                   qPrintable(key));
    }
    return true;
}

// The attribute map has no defined order, so a tr attribute can turn up after others have been
// added; when its reference is unknown, the call fails with those entries still in the list.
bool RepositoryUtilities::getAttributes(const QString &key, std::list<NameValue> *list)
{
    if (!VASSERT(list))
        return false;
    list->clear();
    bool found = false;
    const QDomElement element = findEntry(key, &found);
    if (!found) {
        VLOG_ERROR("key not found: %s", qPrintable(key));
        return false;
    }

    bool result = true;
    // The label and its translation key; a tr attribute moves both to another element.
    QDomElement labelElement = element;
    // Translations are matched by the exact key, so the trailing slash that findEntry accepts has
    // to go.
    QString labelKey = key;
    if (labelKey.endsWith(QLatin1Char('/')))
        labelKey.chop(1);

    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr a = attributes.item(i).toAttr();
        if (!VASSERT(!a.isNull())) {
            VLOG_ERROR("getAttributes('%s'): failed to convert attribute.", qPrintable(key));
            result = false;
            continue;
        }
        if (a.name() == QLatin1String("tr")) {
            const QString value = a.value();
            if (value.isEmpty())
                continue;
            // "IEP:VT" refers to VT below PARAMETER_PREFIX, while "MenuSection/Titel" refers to
            // that path below ROOT_PREFIX. A colon after another prefix stays part of the path.
            const QStringList parts = value.split(QLatin1Char(':'));
            const QString newKey = parts.size() > 1 && parts.at(0) == QLatin1String("IEP")
                ? PARAMETER_PREFIX + parts.at(1)
                : ROOT_PREFIX + value;
            bool refFound = false;
            const QDomElement referenced = findEntry(newKey, &refFound);
            if (!refFound) {
                VLOG_ERROR("refkey not found: %s", qPrintable(newKey));
                return false;
            }
            // The reference is followed one level: a tr attribute on the referenced element is not
            // read, just its child tr.
            labelElement = referenced;
            labelKey = newKey;
            continue;
        }
        list->push_back(NameValue {a.name(), a.value(), false});
    }

    insertTranslations(labelElement, list, labelKey);
    return result;
}

// An element without a child tr gets no label, which counts as success. Otherwise the text of the
// child is the default that stays when no translation is found.
bool RepositoryUtilities::insertTranslations(const QDomElement &element, std::list<NameValue> *list,
                                             const QString &key)
{
    const QDomElement text = element.firstChildElement(QStringLiteral("tr"));
    if (text.isNull())
        return true;

    NameValue label {QStringLiteral("LABEL"), text.text(), true};
    if (!findTranslation(key, &label)) {
        QPixmap none;
        const TransErData data(getActiveLanguageName(), key, QStringLiteral("not found"),
                               QStringLiteral("-"), &none);
        // The log entry is written only when no receiver took the report.
        if (!reportTranslationError(data))
            VLOG_ERROR("translation for key '%s' not found, using default value", qPrintable(key));
    }
    list->push_back(label);
    return true;
}

// Without an active language the default text stands and nothing is reported. The first entry with
// the key decides: if its text is empty, the translation counts as missing even when a later entry
// has one.
bool RepositoryUtilities::findTranslation(const QString &key, NameValue *label)
{
    if (languageElement.isNull())
        return true;
    const QString tag = QStringLiteral("tr");
    const QString nameAttribute = QStringLiteral("name");
    for (QDomElement entry = languageElement.firstChildElement(tag); !entry.isNull();
         entry = entry.nextSiblingElement(tag)) {
        if (entry.attribute(nameAttribute) != key)
            continue;
        const QString translation = entry.text();
        if (translation.isEmpty())
            return false;
        label->value = translation;
        return true;
    }
    return false;
}

QString RepositoryUtilities::getActiveLanguageName() const
{
    if (languageElement.isNull())
        return QString();
    return languageElement.attribute(QStringLiteral("name"));
}

bool RepositoryUtilities::reportTranslationError(const TransErData &data)
{
    if (!hasTranslationErrorReceiver())
        return false;
    emit translationError(data);
    return true;
}

bool RepositoryUtilities::hasTranslationErrorReceiver() const
{
    // The signal is looked up once, on the first call; the connection state is asked for each
    // time.
    static const QMetaMethod signal
        = QMetaMethod::fromSignal(&RepositoryUtilities::translationError);
    return isSignalConnected(signal);
}

// Builds the full list on each call, so asking for a plain attribute can also report a missing
// translation. On failure value keeps its content.
bool RepositoryUtilities::getAttribute(const QString &key, const QString &name, QString *value)
{
    if (!VASSERT(value))
        return false;
    std::list<NameValue> list;
    if (!getAttributes(key, &list))
        return false;
    for (const NameValue &entry : list) {
        if (entry.name == name) {
            *value = entry.value;
            return true;
        }
    }
    return false;
}

// The result can be ignored because label stays empty when getAttribute fails.
QString RepositoryUtilities::getLabel(const QString &key)
{
    QString label;
    getAttribute(key, QStringLiteral("LABEL"), &label);
    return label;
}

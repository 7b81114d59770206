// The German string table (UTF-8), keyed by the identifiers of res/resource.h.
#include "res/string_table.h"

#include <algorithm>
#include <iterator>

namespace chronak {

namespace {

struct Entry {
    unsigned id;
    std::string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {0x0100, "Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\n"
             "Bitte wählen Sie einen Zeitpunkt zwischen dem %1, %2 Uhr und dem %3, %4 Uhr."},
    {0x0101, "Bitte Dateien auswählen ... "},
    {0x0102, "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?"},
    {0x0103, "Chronak braucht eine grafische Sitzung: Bitte starten Sie es am Desktop "
             "oder über eine Verbindung mit Bildschirmweiterleitung (ssh -X)."},
    {0x0104, "Alle Dateien (*.*)"},
    {0x0105, "Es wurden zu viele Dateien auf einmal ausgewählt. Bitte wählen Sie weniger Dateien aus."},
    {0x0106, "Die Dateiauswahl ist fehlgeschlagen (Fehlercode %1). Es wurde keine Datei geändert."},
    {0xF006, "eine unbenannte Datei"},
    {0xF107, "Die Hilfe konnte nicht aufgerufen werden."},
    {0xF108, "Interner Anwendungsfehler."},
    {0xF109, "Befehl fehlgeschlagen."},
    {0xF10A, "Nicht genügend Speicher."},
    {0xF1A0, "Kein Fehler aufgetreten."},
    {0xF1A1, "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten."},
    {0xF1A2, "%1 wurde nicht gefunden."},
    {0xF1A3, "%1 enthält eine ungültige Pfadangabe."},
    {0xF1A4, "%1 konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."},
    {0xF1A5, "Zugriff auf %1 wurde verwehrt."},
    {0xF1A6, "Eine ungültige Dateikennung war mit %1 verbunden."},
    {0xF1A7, "Das Verzeichnis %1 konnte nicht entfernt werden, da es das aktuelle Verzeichnis ist. "},
    {0xF1A8, "%1 konnte nicht erstellt werden, da das Verzeichnis voll ist."},
    {0xF1A9, "Positionierungsfehler auf %1."},
    {0xF1AA, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf %1 gemeldet."},
    {0xF1AB, "Eine Zugriffsverletzung ist während des Zugriffs auf %1 aufgetreten."},
    {0xF1AC, "Eine Sperrverletzung ist während des Zugriffs auf %1 aufgetreten."},
    {0xF1AD, "Beim Zugriff auf %1 wurde ein voller Datenträger gemeldet."},
    {0xF1AE, "Es wurde versucht, auf eine Stelle hinter dem Ende von %1 zuzugreifen."},
    {0xF1AF, "Der Zeitpunkt konnte für %1 nicht gesetzt werden: Der Datenträger kann diesen "
             "Zeitpunkt nicht speichern. Die Zeiten der Datei bleiben unverändert."},
};

static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

std::string_view LoadResString(unsigned id)
{
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const Entry& e, unsigned key) { return e.id < key; });
    return it != std::end(kStrings) && it->id == id ? it->text : std::string_view();
}

}  // namespace chronak

// The German string table (UTF-8), keyed by the identifiers of res/resource.h.
#include "res/string_table.h"

#include "res/resource.h"

#include <algorithm>
#include <iterator>

namespace chronak {

namespace {

// One row of the table. The row order matters, since LoadResString searches by halving the table
// on id: a new row goes between its numeric neighbours, not beside a related name. IDS_GIVEN,
// 0x0180, therefore stands behind the IDS_SHELL_ rows, which end at 0x016E.
struct Entry {
    unsigned id;
    // A view of a string literal: no row owns memory, and the text stays valid for the whole run
    // of the program.
    std::string_view text;
};

// Sorted by id.
constexpr Entry kStrings[] = {
    {IDS_NO_STAMP_MOMENT, "Datum und Uhrzeit lassen sich nicht als Zeitstempel speichern.\n"
             "Bitte wählen Sie einen Zeitpunkt zwischen dem %1, %2 Uhr und dem %3, %4 Uhr."},
    {IDS_FILES_TITLE, "Bitte Dateien auswählen ... "},
    {IDS_FILES_QUESTION, "Wirklich Datum und Uhrzeit der gewählten Dateien setzen ?"},
    {IDS_NEEDS_DISPLAY, "Chronak braucht eine grafische Sitzung: Bitte starten Sie es am Desktop "
             "oder über eine Verbindung mit Bildschirmweiterleitung (ssh -X)."},
    {IDS_ALL_FILES_FILTER, "Alle Dateien (*.*)"},
    {IDS_TOO_MANY_FILES, "Es wurden zu viele Dateien auf einmal ausgewählt. Bitte wählen Sie weniger Dateien aus."},
    {IDS_FILE_DIALOG_FAILED, "Die Dateiauswahl ist fehlgeschlagen (Fehlercode %1). Es wurde keine Datei geändert."},
    {IDS_FOLDER_BROWSER_TITLE, "Bitte wählen Sie das Verzeichnis ..."},
    {IDS_FOLDER_QUESTION, "Wirklich Datum und Uhrzeit aller Dateien in dem Verzeichnis setzen ?"},
    {IDS_SUBFOLDER_QUESTION, "In dem Verzeichnis gibt es Unterverzeichnisse !\n"
                             "Sollen die Unterverzeichnisse mit einbezogen werdden ?"},
    {IDS_DAY_AND_TIME, "%1, %2 Uhr"},
    {IDS_FILES_CHOSEN, "%1 ausgewählt"},
    {IDS_FILES_ONE, "%1 Datei"},
    {IDS_FILES_MANY, "%1 Dateien"},
    {IDS_FOLDERS_ONE, "%1 Verzeichnis"},
    {IDS_FOLDERS_MANY, "%1 Verzeichnisse"},
    {IDS_BOTH, "%1 und %2"},
    {IDS_PROGRESS_CANCEL, "Abbrechen"},
    {IDS_PROGRESS_FOLDER, "Verzeichnis: "},
    {IDS_STAMPED_SO_FAR, "Bisher gestempelt: %1"},
    {IDS_RESTORED_SO_FAR, "Bisher zurückgesetzt: %1"},
    {IDS_CANCELLED_NONE, "Abgebrochen: Keine Datei wurde gestempelt."},
    {IDS_CANCELLED_ONE, "Abgebrochen: %1 wurde gestempelt, alle übrigen blieben unverändert."},
    {IDS_CANCELLED_MANY, "Abgebrochen: %1 wurden gestempelt, alle übrigen blieben unverändert."},
    {IDS_STAMPED_NONE, "Keine Datei wurde gestempelt."},
    {IDS_STAMPED_ONE, "%1 wurde gestempelt."},
    {IDS_STAMPED_MANY, "%1 wurden gestempelt."},
    {IDS_UNREACHED_ONE, "Nicht erreichbar war %1"},
    {IDS_UNREACHED_MANY, "Nicht erreichbar waren %1"},
    {IDS_UNREACHED_FIRST_OF_MANY, "%1, als erstes:\n%2"},
    {IDS_UNREACHED_THE_ONE, "%1:\n%2"},
    {IDS_UNREACHED_LEFT_AS_THEY_WERE, "Sie blieben unverändert (kein Zugriff oder Pfad zu lang)."},
    {IDS_UNDO_MENU, "Letzten Lauf rückgängig machen ...\tStrg+Z"},
    {IDS_NOTHING_TO_UNDO, "Es gibt keinen Lauf, der rückgängig gemacht werden kann."},
    {IDS_RUN_NOT_RECORDED, "Der letzte Lauf kann nicht rückgängig gemacht werden: Seine früheren Zeiten konnten nicht "
                           "vollständig aufgezeichnet werden (kein Platz oder kein Zustandsverzeichnis)."},
    {IDS_RUN_STILL_GOING, "Der Lauf ist noch nicht beendet. Er kann erst rückgängig gemacht werden, wenn er beendet ist."},
    {IDS_RUN_NOT_RECORDED_NOW, "Dieser Lauf konnte nicht aufgezeichnet werden (kein Platz oder kein Zustandsverzeichnis) "
                               "und kann nicht rückgängig gemacht werden."},
    {IDS_JOURNAL_UNREADABLE, "Der letzte Lauf kann nicht rückgängig gemacht werden: Sein Protokoll ist beschädigt oder "
                             "kann nicht gelesen werden.\n\n%1"},
    {IDS_RUN_DESCRIPTION, "Lauf vom %1\nGesetzt auf %2\n%3"},
    {IDS_UNDO_QUESTION, "Soll der letzte Lauf rückgängig gemacht werden ?\n\n%1\n\n"
                        "Jede Datei, deren Zeiten seitdem nicht geändert wurden, erhält ihre früheren Zeiten zurück."},
    {IDS_CUT_SHORT, "Abgebrochen: %1"},
    {IDS_RESTORED_ONE, "%1 hat ihre früheren Zeiten zurückerhalten."},
    {IDS_RESTORED_MANY, "%1 haben ihre früheren Zeiten zurückerhalten."},
    {IDS_LEFT_ALONE, "%1 unverändert gelassen:"},
    {IDS_LEFT_CHANGED_SINCE, "seit dem Lauf geändert"},
    {IDS_LEFT_OTHER_FILE, "nicht mehr dieselbe Datei"},
    {IDS_LEFT_GONE, "nicht mehr vorhanden"},
    {IDS_LEFT_REFUSED, "Zugriff verweigert"},
    {IDS_LEFT_BUSY, "von einem anderen Programm geöffnet"},
    {IDS_LEFT_UNREACHABLE, "nicht erreichbar"},
    {IDS_TO_RETRY_ONE, "%1 bleibt vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal."},
    {IDS_TO_RETRY_MANY, "%1 bleiben vorgemerkt: Ein weiteres Rückgängigmachen versucht sie noch einmal."},
    {IDS_RUN_STEPPED, "Lauf vom %1\nFortlaufend ab %2, je Datei %3 Sekunden später\n%4"},
    {IDS_RUN_SHIFTED, "Lauf vom %1\nVerschoben um %2\n%3"},
    {IDS_RUN_LIKE_REFERENCE, "Lauf vom %1\nWie Referenzdatei\n%2"},
    {IDS_WHICH_TIMES, "Welche Zeiten: %1"},
    {IDS_TIME_CREATED, "Erstellt"},
    {IDS_TIME_MODIFIED, "Geändert"},
    {IDS_TIME_ACCESSED, "Letzter Zugriff"},
    {IDS_RUN_NOT_RECORDED_UNTRUSTED, "Dieser Lauf wurde nicht aufgezeichnet und kann nicht rückgängig gemacht werden: "
                                     "Das Zustandsverzeichnis gehört einem anderen Benutzer, oder andere dürfen darin "
                                     "schreiben. Chronak benutzt es nicht.\n\n%1"},
    {IDS_UNDO_UNTRUSTED, "Es kann kein Lauf rückgängig gemacht werden: Das Zustandsverzeichnis gehört einem anderen "
                         "Benutzer, oder andere dürfen darin schreiben. Chronak benutzt es nicht.\n\n%1"},
    {IDS_UNDO_ALREADY_GOING, "Ein anderes Rückgängigmachen läuft gerade. Es kann erst wieder rückgängig gemacht werden, "
                             "wenn es beendet ist."},
    {IDS_LINK_FAILED, "Can't open link:\n\n%1"},
    {IDS_LINK_UNKNOWN_ERROR, "Unknown Error (%1) occurred."},
    {IDS_SHELL_OUT_OF_RESOURCES, "The operating system is out\nof memory or resources."},
    {IDS_SHELL_FILE_NOT_FOUND, "The specified file was not found."},
    {IDS_SHELL_PATH_NOT_FOUND, "The specified path was not found."},
    {IDS_SHELL_ACCESS_DENIED, "The operating system denied\naccess to the specified file."},
    {IDS_SHELL_OUT_OF_MEMORY, "There was not enough memory to complete the operation."},
    {IDS_SHELL_BAD_FORMAT, "The .EXE file is invalid\n(non-Win32 .EXE or error in .EXE image)."},
    {IDS_SHELL_SHARING_VIOLATION, "A sharing violation occurred. "},
    {IDS_SHELL_ASSOCIATION_INCOMPLETE, "The filename association is\nincomplete or invalid."},
    {IDS_SHELL_DDE_TIMEOUT, "The DDE transaction could not\nbe completed because the request timed out."},
    {IDS_SHELL_DDE_FAILED, "The DDE transaction failed."},
    {IDS_SHELL_DDE_BUSY, "The DDE transaction could not\nbe completed because other DDE transactions\n"
                         "were being processed."},
    {IDS_SHELL_NO_ASSOCIATION, "There is no application associated\nwith the given filename extension."},
    {IDS_SHELL_DLL_NOT_FOUND, "The specified dynamic-link library was not found."},
    {IDS_GIVEN, "%1 übergeben"},
    {IDS_GIVEN_FILES_AND_FOLDERS, "%1 und %2 übergeben"},
    {IDS_DROP_REFUSED, "Der abgelegte Name „%1“ lässt sich nicht unverändert als Pfad übernehmen.\n"
                       "Es wurde nichts übernommen."},
    {IDS_HELP_NOT_SHOWN, "Die Hilfe konnte nicht aufgerufen werden.\n%1\n%2"},
    {IDS_HELP_PAGE_MISSING, "Die Hilfeseite fehlt. Sie gehört neben das Programm:"},
    {IDS_HELP_NO_PAGE_PROGRAM, "Für HTML-Seiten ist kein Programm zugeordnet. Die Hilfeseite lässt sich von Hand in "
                               "einem Browser öffnen:"},
    {IDS_HELP_PAGE_NOT_OPENED, "Windows konnte die Hilfeseite nicht öffnen. Von Hand lässt sie sich in einem Browser "
                               "öffnen:"},
    {IDS_WITHOUT_PHOTO_DATE_ONE, "%1 ohne Aufnahmedatum wurde übergangen."},
    {IDS_WITHOUT_PHOTO_DATE_MANY, "%1 ohne Aufnahmedatum wurden übergangen."},
    {IDS_RUN_FROM_PHOTO, "Lauf vom %1\nAufnahmedatum\n%2"},
    {IDS_SOURCE_METADATA, "Metadaten"},
    {IDS_SOURCE_VIDEO, "Video"},
    {IDS_SOURCE_SIDECAR, "Begleitdatei"},
    {IDS_SOURCE_NAME, "Dateiname"},
    {IDS_SOURCE_METADATA_COUNT, "%1 nach den Metadaten"},
    {IDS_SOURCE_VIDEO_COUNT, "%1 nach dem Video"},
    {IDS_SOURCE_SIDECAR_COUNT, "%1 nach der Begleitdatei"},
    {IDS_SOURCE_NAME_COUNT, "%1 nach dem Dateinamen"},
    {IDS_STAMPED_BY_SOURCE_ONE, "%1 wurde gestempelt: %2."},
    {IDS_STAMPED_BY_SOURCE_MANY, "%1 wurden gestempelt: %2."},
    {IDS_PLANNED_BY_SOURCE_ONE, "%1 würde gestempelt: %2."},
    {IDS_PLANNED_BY_SOURCE_MANY, "%1 würden gestempelt: %2."},
    {IDS_NO_SOURCE_CHOSEN, "Es ist keine Quelle für das Aufnahmedatum gewählt.\nEs wurde nichts geändert."},
    {IDS_PATTERN_REFUSED, "Das Namensmuster „%1“ lässt sich nicht verwenden: %2\nEs wurde nichts geändert."},
    {IDS_PATTERN_EMPTY, "Es ist leer."},
    {IDS_PATTERN_TOO_LONG, "Es ist länger, als ein Dateiname sein kann (255 Bytes)."},
    {IDS_PATTERN_NO_NAME, "Es enthält „/“ oder ein Nullbyte, was kein Dateiname enthält."},
    {IDS_PATTERN_REPEATED, "Ein Platzhalter steht zweimal darin."},
    {IDS_PATTERN_NO_YEAR, "Das Jahr (JJJJ) fehlt."},
    {IDS_PATTERN_NO_MONTH, "Der Monat (MM) fehlt."},
    {IDS_PATTERN_NO_DAY, "Der Tag (TT) fehlt."},
    {IDS_PATTERN_INCOMPLETE_TIME, "Die Uhrzeit ist unvollständig: mm braucht hh, hh braucht mm, ss braucht mm."},
    {IDS_ADV_MENU, "Erweitert ...\tStrg+E"},
    {IDS_ADV_CAPTION, "Chronak - Erweitert"},
    {IDS_ADV_MODE_GROUP, "Neue Zeiten"},
    {IDS_ADV_MOMENT, "&Zeitpunkt aus dem Hauptfenster"},
    {IDS_ADV_SHIFT, "&Verschieben um"},
    {IDS_ADV_STEP, "&Fortlaufend, je Datei"},
    {IDS_ADV_REFERENCE, "Wie &Referenzdatei"},
    {IDS_ADV_PHOTO, "&Aufnahmedatum der Fotos"},
    {IDS_ADV_LATER, "+"},
    {IDS_ADV_EARLIER, "-"},
    {IDS_ADV_DAYS_UNIT, "Tage"},
    {IDS_ADV_HOURS_UNIT, "Std."},
    {IDS_ADV_MINUTES_UNIT, "Min."},
    {IDS_ADV_SECONDS_UNIT, "Sek."},
    {IDS_ADV_STRIDE_UNIT, "Sekunden später, ab dem Zeitpunkt"},
    {IDS_ADV_NO_REFERENCE, "(noch keine Datei gewählt)"},
    {IDS_ADV_REFERENCE_BROWSE, "Datei w&ählen ..."},
    {IDS_ADV_TIMES_GROUP, "Welche Zeiten"},
    {IDS_ADV_CREATED, "&Erstellt"},
    {IDS_ADV_MODIFIED, "&Geändert"},
    {IDS_ADV_ACCESSED, "&Letzter Zugriff"},
    {IDS_ADV_FILES_BUTTON, "Dateien wählen ...\nund\nZeiten setzen"},
    {IDS_ADV_FOLDER_BUTTON, "Verzeichnis wählen ...\nund allen Dateien\nZeiten setzen"},
    {IDS_ADV_REFERENCE_TITLE, "Bitte die Referenzdatei auswählen ..."},
    {IDS_ADV_OF_FILES, "von %1"},
    {IDS_ADV_OF_FOLDER, "aller Dateien in dem Verzeichnis"},
    {IDS_ADV_ASK_MOMENT, "Die Zeiten %1 werden auf den %2 gesetzt."},
    {IDS_ADV_ASK_SHIFT, "Die Zeiten %1 werden um %2 verschoben."},
    {IDS_ADV_ASK_STEP, "Die Zeiten %1 werden fortlaufend gesetzt: die erste Datei auf den %2, jede weitere %3 später."},
    {IDS_ADV_ASK_REFERENCE, "Die Zeiten %1 werden auf die der Datei „%2“ gesetzt."},
    {IDS_ADV_ASK_PHOTO, "Die Zeiten %1 werden auf das Aufnahmedatum jedes Fotos gesetzt. "
                        "Dateien ohne Aufnahmedatum bleiben unverändert."},
    {IDS_ADV_ONLY_TIMES, "Gesetzt wird nur: %1."},
    {IDS_ADV_OFFSET, "%1%2 Std. %3 Min."},
    {IDS_ADV_OFFSET_DAYS_ONE, "%1 Tag %2"},
    {IDS_ADV_OFFSET_DAYS_MANY, "%1 Tage %2"},
    {IDS_ADV_OFFSET_SECONDS, "%1 %2 Sek."},
    {IDS_SECONDS_ONE, "%1 Sekunde"},
    {IDS_SECONDS_MANY, "%1 Sekunden"},
    {IDS_ADV_FIELD_RANGE, "Im Feld „%1“ muss eine ganze Zahl von %2 bis %3 stehen, nicht „%4“.\n"
                          "Es wurde nichts geändert."},
    {IDS_ADV_FIELD_DAYS, "Tage"},
    {IDS_ADV_FIELD_HOURS, "Stunden"},
    {IDS_ADV_FIELD_MINUTES, "Minuten"},
    {IDS_ADV_FIELD_SECONDS, "Sekunden"},
    {IDS_ADV_FIELD_STRIDE, "Sekunden je Datei"},
    {IDS_ADV_NO_TIME_CHOSEN, "Bitte wählen Sie mindestens eine der Zeiten Erstellt, Geändert und Letzter Zugriff. "
                             "Es wurde nichts geändert."},
    {IDS_ADV_NO_REFERENCE_CHOSEN, "Bitte wählen Sie genau eine Referenzdatei. Es wurde nichts geändert."},
    {IDS_REFERENCE_UNREADABLE, "Die Zeiten der Referenzdatei „%1“ lassen sich nicht lesen. Es wurde nichts geändert."},
    {IDS_REFERENCE_NOT_A_FILE, "„%1“ ist keine reguläre Datei und kann nicht als Referenzdatei dienen. "
                               "Es wurde nichts geändert."},
    {IDS_REFERENCE_TIME_UNSTORABLE, "Die Zeit „%2“ der Referenzdatei „%1“ (%3 UTC) lässt sich nicht als Zeitstempel "
                                    "speichern: Speicherbar sind Zeitpunkte vom 01.01.1601, 00:00:01 Uhr bis zum "
                                    "14.09.30828, 02:48:04 Uhr (UTC). Es wurde nichts geändert."},
    {IDS_ADV_SOURCES_LABEL, "Quellen nach Rang (1 bis 4, leer: nicht genutzt):"},
    {IDS_ADV_CAMERA_LOCAL, "&Kamera speicherte Ortszeit"},
    {IDS_ADV_NAME_PATTERN_LABEL, "Eigenes Namensmuster:"},
    {IDS_ADV_DAY_TIME_NOTE, "Ein Tag ohne Uhrzeit erhält die Uhrzeit des Hauptfensters."},
    {IDS_ADV_FIELD_RANK, "Rang: %1"},
    {IDS_ADV_RANK_TWICE, "Die Quellen „%2“ und „%3“ haben beide den Rang %1. Jede Quelle braucht einen Rang "
                         "für sich oder bleibt leer.\nEs wurde nichts geändert."},
    {IDS_ADV_CREATION_NOT_AFTER, "Erstellt &nicht nach Geändert"},
    {IDS_PLANNED_NONE, "Keine Datei würde gestempelt."},
    {IDS_PLANNED_ONE, "%1 würde gestempelt."},
    {IDS_PLANNED_MANY, "%1 würden gestempelt."},
    {IDS_CLI_GIVEN_TWICE, "%1 ist mehr als einmal angegeben"},
    {IDS_CLI_NULL_WITHOUT_VERBOSE, "-0 gilt nur zusammen mit -v"},
    {IDS_CLI_NEEDS_VALUE, "%1 verlangt einen Wert"},
    {IDS_CLI_NEEDS_MOMENT, "%1 verlangt einen Zeitpunkt"},
    {IDS_CLI_NEEDS_FILE, "%1 verlangt eine Datei"},
    {IDS_CLI_BAD_SHIFT, "ungültige Verschiebung „%1“: erwartet [+-][Nd]HH:MM:SS"},
    {IDS_CLI_BAD_STEP, "ungültiger Abstand „%1“: erwartet ganze Sekunden von 1 bis 2147483647"},
    {IDS_CLI_BAD_TIMES, "ungültige Zeiten „%1“: erwartet c, m und/oder a, durch Kommas getrennt"},
    {IDS_CLI_BAD_MOMENT, "ungültiger Zeitpunkt „%1“: erwartet \"JJJJ-MM-TT HH:MM:SS\" oder @SEKUNDEN"},
    {IDS_CLI_UNKNOWN_OPTION, "unbekannte Option „%1“"},
    {IDS_CLI_UNDO_ALONE, "--undo nimmt weder Zeitpunkt noch Pfade"},
    {IDS_CLI_UNDO_WITHOUT_RULE, "--undo nimmt weder %1, --times noch -n"},
    {IDS_CLI_ONE_RULE, "%1 schließen einander aus"},
    {IDS_CLI_RULE_WITHOUT_MOMENT, "%1 nimmt keinen Zeitpunkt (-m)"},
    {IDS_CLI_STEP_NEEDS_MOMENT, "--step verlangt den Zeitpunkt der ersten Datei (-m)"},
    {IDS_CLI_NO_MOMENT, "der Zeitpunkt fehlt (-m)"},
    {IDS_CLI_NO_PATH, "keine Datei und kein Verzeichnis angegeben"},
    {IDS_CLI_BAD_SOURCES, "ungültige Quellen „%1“: erwartet eine durch Kommas getrennte Folge aus %2, jede "
                          "höchstens einmal"},
    {IDS_CLI_UNREACHED, "nicht erreichbar: %1"},
    {IDS_CLI_NO_PHOTO_DATE, "%1: kein Aufnahmedatum"},
    {IDS_CLI_OUTPUT_GONE, "Die Ausgabe wird nicht mehr gelesen: %1 Die übrigen blieben unverändert."},
    {IDS_CLI_FROM_SOURCE, "%1 (Quelle: %2)"},
    {IDS_CLI_STAMPED_SO_FAR, "%1 gestempelt"},
    {IDS_CLI_BAD_DAY_TIME, "ungültige Uhrzeit „%1“: erwartet HH:MM:SS"},
    {IDS_CLI_ONLY_WITH_MODE, "%1 gilt nur mit %2"},
    {IDS_CLI_SYNOPSIS,
     "Aufruf: %1 [-r] [-y] [-n] [-v [-0]] [--times c,m,a] (-m \"JJJJ-MM-TT HH:MM:SS\" | -m @SEKUNDEN) PFAD...\n"
     "       %1 [...] -m ZEITPUNKT --step SEKUNDEN PFAD...\n"
     "       %1 [...] --shift [+-][Nd]HH:MM:SS PFAD...\n"
     "       %1 [...] --reference DATEI PFAD...\n"
     "       %1 [...] --from-photo [--sources meta,video,sidecar,name] [--camera-local-time]\n"
     "                [--name-pattern MUSTER] [--day-time HH:MM:SS] PFAD...\n"
     "       %1 --undo"},
    {IDS_CLI_SEE_HELP, "Weitere Hinweise mit: %1 --help"},
    {IDS_CLI_HELP,
     "Setzt Erstellungs-, Änderungs- und Zugriffszeit jeder angegebenen Datei auf den\n"
     "Zeitpunkt, nach denselben Regeln wie der Dialog von Chronak. Ein Verzeichnis steht für\n"
     "alle Dateien darin; ohne -r bleiben seine Unterverzeichnisse außen vor.\n"
     "\n"
     "  -m \"JJJJ-MM-TT HH:MM:SS\"  Zeitpunkt als Tag und Uhrzeit in der lokalen Zeitzone (TZ)\n"
     "  -m @SEKUNDEN             Zeitpunkt als Sekunden seit 01.01.1970 00:00:00 UTC\n"
     "      --step SEKUNDEN      Fortlaufend: die erste Datei erhält den Zeitpunkt von -m, jede\n"
     "                           weitere SEKUNDEN später, in natürlicher Namensfolge (IMG_2 vor\n"
     "                           IMG_10, Groß- und Kleinschreibung gleich), Verzeichnis für\n"
     "                           Verzeichnis\n"
     "      --shift [+-][Nd]HH:MM:SS\n"
     "                           Verschieben: jede Zeit um N Tage und HH:MM:SS von ihrem eigenen\n"
     "                           Wert aus, vorwärts (+) oder zurück (-)\n"
     "      --reference DATEI    Wie Referenzdatei: die drei Zeiten der DATEI (einem\n"
     "                           symbolischen Verweis wird gefolgt)\n"
     "      --creation-not-after-modified\n"
     "                           Erstellt nicht nach Geändert: eine Erstellungszeit nach der\n"
     "                           Änderungszeit wird diese, jede andere Datei bleibt unverändert\n"
     "      --from-photo         Aufnahmedatum: jede Datei erhält den Zeitpunkt, den sie selbst\n"
     "                           vermerkt, aus der ersten Quelle mit einem Datum; eine Datei ohne\n"
     "                           Datum (auch eine symbolische Verknüpfung) wird übergangen und\n"
     "                           gezählt, -n und -v nennen je Datei die Quelle\n"
     "      --sources QUELLEN    mit --from-photo: die Quellen in ihrer Folge, voreingestellt\n"
     "                           meta,video,sidecar,name (Exif, Kopf eines Videos, Google\n"
     "                           Takeouts Begleitdatei, Datum im Dateinamen)\n"
     "      --camera-local-time  mit --from-photo: der Kopf eines Videos nennt Ortszeit\n"
     "      --name-pattern MUSTER\n"
     "                           mit --from-photo: eigenes Namensmuster (JJJJ MM TT hh mm ss *)\n"
     "      --day-time HH:MM:SS  mit --from-photo: Uhrzeit eines Tages ohne Uhrzeit (12:00:00)\n"
     "      --times c,m,a        Welche Zeiten: c Erstellt, m Geändert, a Letzter Zugriff (jede\n"
     "                           Auswahl; ohne die Option alle drei); die übrigen bleiben\n"
     "  -n, --dry-run            je Datei die Zeiten ausgeben, die gesetzt würden; nichts ändern\n"
     "  -r, --recursive          Unterverzeichnisse mit einbeziehen\n"
     "  -y, --yes                wird angenommen und bewirkt nichts: es wird nie gefragt\n"
     "  -v, --verbose            jede gestempelte Datei in einer Zeile ausgeben; Steuerzeichen\n"
     "                           und \\ im Namen als \\n, \\t, \\xHH, \\\\ geschrieben\n"
     "  -0, --null               mit -v: jeden Pfad unverändert mit NUL statt Zeilenende\n"
     "      --undo               den letzten Lauf (auch des Dialogs) rückgängig machen\n"
     "  -h, --help               diese Hilfe anzeigen\n"
     "      --version            die Version anzeigen\n"
     "\n"
     "Der Zeitpunkt von -m liegt vom 01.01.1970 00:00:01 UTC bis zum 19.01.2038 03:14:07 UTC;\n"
     "die übrigen Arten setzen jede Zeit, die der Datenträger hält, vom 01.01.1601 bis zum\n"
     "14.09.30828 UTC.\n"
     "Die erste Datei, die sich nicht stempeln lässt, beendet den Lauf; spätere bleiben\n"
     "unberührt. Eine Datei, die es nicht gibt, wird übergangen. Ein Verzeichnis oder eine\n"
     "Datei, die nicht erreichbar ist (kein Zugriff, Pfad zu lang), wird genannt und gezählt.\n"
     "\n"
     "Rückgabewerte: 0 Erfolg, 1 eine Datei ließ sich nicht stempeln, etwas war nicht\n"
     "erreichbar, die Ausgabe wurde nicht mehr gelesen oder --undo hatte nichts zurückzunehmen,\n"
     "2 falscher Aufruf oder ein Zeitpunkt, der sich nicht speichern lässt.\n"
     "\n"
     "Mehr dazu: man %1"},
    {IDS_ADV_ASK_CREATION_NOT_AFTER, "Die Erstellungszeiten %1, die nach der letzten Änderung liegen, werden auf die "
                                     "Änderungszeit gesetzt. Alle übrigen Dateien bleiben unverändert."},
    {IDS_RUN_CREATION_NOT_AFTER, "Lauf vom %1\nErstellt nicht nach Geändert\n%2"},
    {IDS_CREATION_IN_ORDER_ONE, "%1 war nicht nach der Änderung erstellt und blieb unverändert."},
    {IDS_CREATION_IN_ORDER_MANY, "%1 waren nicht nach der Änderung erstellt und blieben unverändert."},
    {IDS_CLI_CREATION_IN_ORDER, "%1: nicht nach der Änderung erstellt"},
    {AFX_IDP_FILE_NONE, "eine unbenannte Datei"},
    {AFX_IDP_FAILED_TO_LAUNCH_HELP, "Die Hilfe konnte nicht aufgerufen werden."},
    {AFX_IDP_INTERNAL_FAILURE, "Interner Anwendungsfehler."},
    {AFX_IDP_COMMAND_FAILURE, "Befehl fehlgeschlagen."},
    {AFX_IDP_FAILED_MEMORY_ALLOC, "Nicht genügend Speicher."},
    {AFX_IDP_FILE_CAUSE_BASE + 0, "Kein Fehler aufgetreten."},
    {AFX_IDP_FILE_CAUSE_BASE + 1, "Ein unbekannter Fehler ist beim Zugriff auf %1 aufgetreten."},
    {AFX_IDP_FILE_CAUSE_BASE + 2, "%1 wurde nicht gefunden."},
    {AFX_IDP_FILE_CAUSE_BASE + 3, "%1 enthält eine ungültige Pfadangabe."},
    {AFX_IDP_FILE_CAUSE_BASE + 4, "%1 konnte nicht geöffnet werden, da zu viele Dateien geöffnet sind."},
    {AFX_IDP_FILE_CAUSE_BASE + 5, "Zugriff auf %1 wurde verwehrt."},
    {AFX_IDP_FILE_CAUSE_BASE + 6, "Eine ungültige Dateikennung war mit %1 verbunden."},
    {AFX_IDP_FILE_CAUSE_BASE + 7, "Das Verzeichnis %1 konnte nicht entfernt werden, da es das aktuelle Verzeichnis ist. "},
    {AFX_IDP_FILE_CAUSE_BASE + 8, "%1 konnte nicht erstellt werden, da das Verzeichnis voll ist."},
    {AFX_IDP_FILE_CAUSE_BASE + 9, "Positionierungsfehler auf %1."},
    {AFX_IDP_FILE_CAUSE_BASE + 10, "Ein Hardware-E/A-Fehler wurde während des Zugriffs auf %1 gemeldet."},
    {AFX_IDP_FILE_CAUSE_BASE + 11, "Eine Zugriffsverletzung ist während des Zugriffs auf %1 aufgetreten."},
    {AFX_IDP_FILE_CAUSE_BASE + 12, "Eine Sperrverletzung ist während des Zugriffs auf %1 aufgetreten."},
    {AFX_IDP_FILE_CAUSE_BASE + 13, "Beim Zugriff auf %1 wurde ein voller Datenträger gemeldet."},
    {AFX_IDP_FILE_CAUSE_BASE + 14, "Es wurde versucht, auf eine Stelle hinter dem Ende von %1 zuzugreifen."},
    {AFX_IDP_FILE_CAUSE_BASE + 15, "Der Zeitpunkt konnte für %1 nicht gesetzt werden: Der Datenträger kann diesen "
             "Zeitpunkt nicht speichern. Die Zeiten der Datei bleiben unverändert."},
    {AFX_IDP_FILE_CAUSE_BASE + 16, "Die Zeiten konnten für %1 nicht gesetzt werden: Sie lägen außerhalb des "
             "Zeitraums vom 01.01.1601 bis zum 14.09.30828 (UTC). Die Zeiten der Datei bleiben unverändert."},
};

// Stops the build when a row is out of order, for LoadResString could then miss entries that are
// there. The comparison is strict, so two rows with the same id pass, and the search lands on the
// first of them.
static_assert(std::is_sorted(std::begin(kStrings), std::end(kStrings),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }));

}  // namespace

std::string ResText(unsigned id, std::initializer_list<std::string_view> values)
{
    return ResText(id, std::span<const std::string_view>(values.begin(), values.size()));
}

std::string ResText(unsigned id, std::span<const std::string_view> values)
{
    const std::string_view templ = LoadResString(id);
    std::string result;
    result.reserve(templ.size());
    for (std::size_t i = 0; i < templ.size(); ++i) {
        const char next = i + 1 < templ.size() ? templ[i + 1] : '\0';
        if (templ[i] == '%' && next >= '1' && static_cast<std::size_t>(next - '1') < values.size()) {
            result += values[static_cast<std::size_t>(next - '1')];
            ++i;
        } else {
            result += templ[i];
        }
    }
    return result;
}

// Puts the dots into the plain decimal digits from right to left. Numbers below 1000 never enter
// the loop, so 999 stays "999".
std::string GermanNumber(std::uint64_t number)
{
    std::string digits = std::to_string(number);
    // at counts the digits on the left that are not yet grouped. A dot goes in to the right of the
    // remaining ones, so their positions stay good: for 1234567, at 7 puts a dot at index 4
    // (1234.567), at 4 puts one at index 1 (1.234.567), and at 1 the loop ends.
    for (auto at = digits.size(); at > 3; at -= 3) {
        digits.insert(at - 3, 1, '.');
    }
    return digits;
}

// Gives just the id, for sentences whose verb changes with the count but whose %1 is more than the
// bare number, such as IDS_STAMPED_ONE with "1 Datei".
unsigned ByCount(std::uint64_t count, unsigned oneId, unsigned manyId)
{
    return count == 1 ? oneId : manyId;
}

// The string from GermanNumber is a temporary that ResText sees through a view; it lives until the
// return expression is done, and ResText hands back a string of its own. A count of 0 takes the
// entry for many: "0 Dateien".
std::string CountText(std::uint64_t count, unsigned oneId, unsigned manyId)
{
    return ResText(ByCount(count, oneId, manyId), {GermanNumber(count)});
}

std::string FilesText(std::uint64_t count)
{
    return CountText(count, IDS_FILES_ONE, IDS_FILES_MANY);
}

std::string FoldersText(std::uint64_t count)
{
    return CountText(count, IDS_FOLDERS_ONE, IDS_FOLDERS_MANY);
}

// The view points into the table, so it needs no copy and does not expire. Placeholders such as %1
// are still in the text; ResText fills them.
std::string_view LoadResString(unsigned id)
{
    // Finds the first row whose id is not below the one asked for: the row itself or the next
    // higher one. For 0x0107, which has no row, it stops at 0x0110.
    const auto* it = std::lower_bound(std::begin(kStrings), std::end(kStrings), id,
                                      [](const Entry& e, unsigned key) { return e.id < key; });
    // The end test guards the read of it->id, as an id above the last row leaves it at the end.
    // Comparing the ids then turns a near miss, such as 0x0110 for 0x0107, into an empty view.
    return it != std::end(kStrings) && it->id == id ? it->text : std::string_view();
}

}  // namespace chronak

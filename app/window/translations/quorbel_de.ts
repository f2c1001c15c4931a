<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BatchEndNotice</name>
    <message>
        <source>Conversion stopped</source>
        <translation>Konvertierung angehalten</translation>
    </message>
    <message>
        <source>1 conversion failed</source>
        <translation>1 Konvertierung fehlgeschlagen</translation>
    </message>
    <message numerus="yes">
        <source>%n conversions failed</source>
        <translation>
            <numerusform>%n Konvertierung fehlgeschlagen</numerusform>
            <numerusform>%n Konvertierungen fehlgeschlagen</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversions completed</source>
        <translation>Konvertierungen abgeschlossen</translation>
    </message>
    <message>
        <source>%1 done, %2 failed, %3 stopped</source>
        <translation>%1 fertig, %2 fehlgeschlagen, %3 angehalten</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Usage: quorbel [FILE...]

Opens the converter window. Each FILE is listed as Add File lists it, with its video size,
frame rate and duration. Choose an output format, its video and audio settings and an
output folder, and press Convert (F5): every checked file is converted in turn, with its
progress in its row and the whole batch&apos;s in the title. Each file is converted in a
process of its own (quorbel-worker), so a file that crashes the converter fails its own
row and the batch goes on.

Options:
  -h, --help     show this text and end
  --version      show the version and end
Qt&apos;s options for every program, such as -platform NAME or -style NAME, are understood too.

Keys:
  Ctrl+O         Add File
  F5             Go Convert
  Esc            Stop: pauses the batch and asks whether to stop it
  Delete         removes the selected row
  F1             the help, in the desktop&apos;s browser
  Ctrl+Q         Exit: keeps the choices and ends at once
  Left, Right    on the preview&apos;s picture: 5 s back or on (a double click opens the large
                 preview)

Files:
  ~/.config/Tamsery/Quorbel.ini
                 the choices kept between runs (output folder, format, overwrite, drop-down
                 lines, video zoom), written when the window closes; under $XDG_CONFIG_HOME
                 when that is set
  ~/.local/share/quorbel/registry
                 the filter registry, in which the window registers the WMV Parser, its
                 Windows Media splitter, in the background at every start; under
                 $XDG_DATA_HOME when that is set; $QUORBEL_REGISTRY names another file

Exit status: 0 when the window was closed; 1 when the media libraries could not be used.
</source>
        <translation>Aufruf: quorbel [DATEI...]

Öffnet das Konverterfenster. Jede DATEI wird aufgelistet, wie „Datei hinzufügen“ sie auflistet,
mit Videogröße, Bildrate und Dauer. Wählen Sie ein Ausgabeformat, seine Video- und
Audioeinstellungen und einen Ausgabeordner, und drücken Sie „Konvertieren“ (F5): Jede
aktivierte Datei wird der Reihe nach konvertiert, mit ihrem Fortschritt in ihrer Zeile und dem
des ganzen Stapels im Fenstertitel. Jede Datei wird in einem eigenen Prozess (quorbel-worker)
konvertiert: Bringt eine Datei den Konverter zum Absturz, scheitert nur ihre eigene Zeile, und
der Stapel läuft weiter.

Optionen:
  -h, --help     diesen Text anzeigen und beenden
  --version      die Version anzeigen und beenden
Die Optionen, die Qt jedem Programm gibt, etwa -platform NAME oder -style NAME, werden ebenfalls
verstanden.

Tasten:
  Strg+O         Datei hinzufügen
  F5             Konvertierung starten
  Esc            Stopp: hält den Stapel an und fragt, ob er beendet werden soll
  Entf           entfernt die ausgewählte Zeile
  F1             die Hilfe, im Browser des Desktops
  Strg+Q         Beenden: behält die Einstellungen und beendet sofort
  Links, Rechts  auf dem Bild der Vorschau: 5 s zurück oder vor (ein Doppelklick öffnet die
                 große Vorschau)

Dateien:
  ~/.config/Tamsery/Quorbel.ini
                 die zwischen den Aufrufen behaltenen Einstellungen (Ausgabeordner, Format,
                 Überschreiben, Zeilen der Formatliste, Videozoom), geschrieben beim Schließen des
                 Fensters; unter $XDG_CONFIG_HOME, wenn diese Variable gesetzt ist
  ~/.local/share/quorbel/registry
                 die Filter-Registry, in der das Fenster bei jedem Start im Hintergrund den WMV
                 Parser, seinen Windows-Media-Splitter, registriert; unter $XDG_DATA_HOME, wenn
                 diese Variable gesetzt ist; $QUORBEL_REGISTRY nennt eine andere Datei

Rückgabewert: 0, wenn das Fenster geschlossen wurde; 1, wenn die Medienbibliotheken nicht
benutzt werden konnten.
</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>Please Add Files To Convert!</source>
        <translation>Bitte fügen Sie Dateien zum Konvertieren hinzu!</translation>
    </message>
    <message>
        <source>Please select an output folder!</source>
        <translation>Bitte wählen Sie einen Ausgabeordner!</translation>
    </message>
    <message>
        <source>Fail to add file to list!</source>
        <translation>Die Datei konnte nicht zur Liste hinzugefügt werden!</translation>
    </message>
    <message>
        <source>All Conversions Completed</source>
        <translation>Alle Konvertierungen abgeschlossen</translation>
    </message>
    <message>
        <source>%1 of %2 conversions completed. %3 failed.</source>
        <translation>%1 von %2 Konvertierungen abgeschlossen, %3 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>Stop all conversions?</source>
        <translation>Alle Konvertierungen beenden?</translation>
    </message>
    <message>
        <source>Please select an output folder</source>
        <translation>Bitte wählen Sie einen Ausgabeordner</translation>
    </message>
    <message>
        <source>Some files are missing. Please re-install this software</source>
        <translation>Einige Dateien fehlen. Bitte installieren Sie das Programm neu.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abgebrochen</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>File Size : %1</source>
        <translation>Dateigröße: %1</translation>
    </message>
    <message>
        <source>The output folder &quot;%1&quot;
does not exist or has been deleted!
Please choose a new output folder.</source>
        <translation>Der Ausgabeordner „%1“
existiert nicht oder wurde gelöscht!
Bitte wählen Sie einen neuen Ausgabeordner.</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>Information</source>
        <translation>Hinweis</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Warnung</translation>
    </message>
</context>
<context>
    <name>quorbel::window::AboutBox</name>
    <message>
        <source>About</source>
        <translation>Über Quorbel</translation>
    </message>
    <message>
        <source>Visit our Website</source>
        <translation>Unsere Website besuchen</translation>
    </message>
    <message>
        <source>Contact Support Department</source>
        <translation>Kundendienst kontaktieren</translation>
    </message>
</context>
<context>
    <name>quorbel::window::DesktopNotifier</name>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
</context>
<context>
    <name>quorbel::window::LargePreview</name>
    <message>
        <source>Large Preview</source>
        <translation>Große Vorschau</translation>
    </message>
</context>
<context>
    <name>quorbel::window::MainWindow</name>
    <message>
        <source>Source files</source>
        <translation>Quelldateien</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Datei hinzufügen</translation>
    </message>
    <message>
        <source>Go Convert</source>
        <translation>Konvertierung starten</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Optionen</translation>
    </message>
    <message>
        <source>Set Additional Options</source>
        <translation>Weitere Optionen festlegen</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Open HelpFile</source>
        <translation>Hilfe öffnen</translation>
    </message>
    <message>
        <source>Visit Our Website</source>
        <translation>Unsere Website besuchen</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über Quorbel</translation>
    </message>
    <message>
        <source>Check All Items</source>
        <translation>Alle Einträge aktivieren</translation>
    </message>
    <message>
        <source>Uncheck All Items</source>
        <translation>Alle Einträge deaktivieren</translation>
    </message>
    <message>
        <source>Remove Selected Items</source>
        <translation>Ausgewählte Einträge entfernen</translation>
    </message>
    <message>
        <source>Remove All Items</source>
        <translation>Alle Einträge entfernen</translation>
    </message>
    <message>
        <source>Play Selected File</source>
        <translation>Ausgewählte Datei abspielen</translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation>Details anzeigen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>No program could open the help. It is the file
%1</source>
        <translation>Kein Programm konnte die Hilfe öffnen. Sie steht in der Datei
%1</translation>
    </message>
    <message>
        <source>No program could open our website. Its address is
%1</source>
        <translation>Kein Programm konnte unsere Website öffnen. Ihre Adresse lautet
%1</translation>
    </message>
    <message>
        <source>No problem was reported for this file.</source>
        <translation>Für diese Datei wurde kein Problem gemeldet.</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Grund: %1</translation>
    </message>
    <message>
        <source>What the conversion said:</source>
        <translation>Meldungen der Konvertierung:</translation>
    </message>
    <message>
        <source>Details of %1</source>
        <translation>Details zu %1</translation>
    </message>
    <message>
        <source>No program could open the folder
%1</source>
        <translation>Kein Programm konnte den Ordner öffnen
%1</translation>
    </message>
    <message>
        <source>No program could play the file
%1</source>
        <translation>Kein Programm konnte die Datei abspielen
%1</translation>
    </message>
    <message>
        <source>Large Preview</source>
        <translation>Große Vorschau</translation>
    </message>
    <message>
        <source>Play Output File</source>
        <translation>Ausgabedatei abspielen</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ausgabeordner öffnen</translation>
    </message>
</context>
<context>
    <name>quorbel::window::OptionsDialog</name>
    <message>
        <source>Additional Options</source>
        <translation>Weitere Optionen</translation>
    </message>
    <message>
        <source> Video Options </source>
        <translation> Videooptionen </translation>
    </message>
    <message>
        <source>Video Zoom : </source>
        <translation>Videozoom:</translation>
    </message>
    <message>
        <source>Aspect Ratio : </source>
        <translation>Seitenverhältnis:</translation>
    </message>
    <message>
        <source>Video Zoom</source>
        <translation>Videozoom</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Seitenverhältnis</translation>
    </message>
    <message>
        <source> General Options </source>
        <translation> Allgemeine Optionen </translation>
    </message>
    <message>
        <source>Overwrite Existing File With The Same Name</source>
        <translation>Vorhandene Datei gleichen Namens überschreiben</translation>
    </message>
    <message>
        <source>Drop Down Items in Output Format List</source>
        <translation>Sichtbare Zeilen der Ausgabeformat-Liste</translation>
    </message>
    <message>
        <source>Convert at once</source>
        <translation>Gleichzeitige Konvertierungen</translation>
    </message>
    <message>
        <source>How many files convert at the same time</source>
        <translation>Wie viele Dateien gleichzeitig konvertiert werden</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Fertig</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PositionBar</name>
    <message>
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Zeit</translation>
    </message>
    <message>
        <source>%1 / %2</source>
        <comment>preview position / length</comment>
        <translation>%1 / %2</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PreviewPane</name>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Abspielen</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Playing in the large preview</source>
        <translation>Wird in der großen Vorschau abgespielt</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PreviewPlayer</name>
    <message>
        <source>Preview player</source>
        <translation>Vorschau-Player</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SettingsGroups</name>
    <message>
        <source> Video Settings </source>
        <translation> Videoeinstellungen </translation>
    </message>
    <message>
        <source>Video Quality :</source>
        <translation>Videoqualität:</translation>
    </message>
    <message>
        <source>Video Codec :</source>
        <translation>Videocodec:</translation>
    </message>
    <message>
        <source>Video Size :</source>
        <translation>Videogröße:</translation>
    </message>
    <message>
        <source>Framerate :</source>
        <translation>Bildrate:</translation>
    </message>
    <message>
        <source> Audio Settings </source>
        <translation> Audioeinstellungen </translation>
    </message>
    <message>
        <source>Audio  Quality : </source>
        <translation>Audioqualität:</translation>
    </message>
    <message>
        <source>Audio Codec :</source>
        <translation>Audiocodec:</translation>
    </message>
    <message>
        <source>Audio Channels :</source>
        <translation>Audiokanäle:</translation>
    </message>
    <message>
        <source>Sampling Rate :</source>
        <translation>Abtastrate:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Lautstärke</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Video Size</source>
        <translation>Videogröße</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Dauer</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Ausgabe</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Bilder</translation>
    </message>
</context>
<context>
    <name>quorbel::window::ToolStrip</name>
    <message>
        <source>Add File</source>
        <translation>Datei hinzufügen</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Entfernen</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Leeren</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Stopp</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Konvertieren</translation>
    </message>
    <message>
        <source>Output Format :</source>
        <translation>Ausgabeformat:</translation>
    </message>
    <message>
        <source>Choose Output Format</source>
        <translation>Ausgabeformat wählen</translation>
    </message>
    <message>
        <source>Output Folder :</source>
        <translation>Ausgabeordner:</translation>
    </message>
    <message>
        <source>Output Folder</source>
        <translation>Ausgabeordner</translation>
    </message>
    <message>
        <source>Choose Output Folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
</context>
</TS>

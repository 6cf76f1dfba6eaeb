<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>When the run ends, a desktop notification says how each archive ended (for runs whose output nobody sees, such as a file manager&apos;s).</source>
        <translation>Am Ende meldet eine Desktop-Benachrichtigung, wie jedes Archiv ausging (für Läufe, deren Ausgabe niemand sieht, etwa die eines Dateimanagers).</translation>
    </message>
    <message>
        <source>Unzip engine %1.%2.%3</source>
        <translation>Entpack-Engine %1.%2.%3</translation>
    </message>
    <message>
        <source>Unzip engine not available: %1</source>
        <translation>Entpack-Engine nicht verfügbar: %1</translation>
    </message>
    <message>
        <source>Lists, tests and extracts the members of ZIP archives.</source>
        <translation>Listet, prüft und entpackt die Einträge von ZIP-Archiven.</translation>
    </message>
    <message>
        <source>The ZIP archive to open.</source>
        <translation>Das zu öffnende ZIP-Archiv.</translation>
    </message>
    <message>
        <source>Only one archive can be opened at a time.</source>
        <translation>Es kann nur ein Archiv auf einmal geöffnet werden.</translation>
    </message>
    <message>
        <source>Exit status (without the window):
  0    all good
  1    warnings only: some members were skipped (an unsafe name, an unknown
       method)
  2    damaged members or a damaged archive; also a usage error
  3    an archive cannot be opened (missing, unreadable, not a ZIP archive)
  4    a wrong password, or none was given
  8    a file or the output could not be written (a full disk)
  130  interrupted (Ctrl+C); the member in progress leaves nothing behind
</source>
        <translation>Rückgabewert (ohne Fenster):
  0    alles gut
  1    nur Warnungen: Einträge wurden übersprungen (ein unsicherer Name, eine
       unbekannte Methode)
  2    beschädigte Einträge oder ein beschädigtes Archiv; auch ein Aufruffehler
  3    ein Archiv kann nicht geöffnet werden (fehlt, nicht lesbar, kein ZIP-Archiv)
  4    ein falsches Kennwort, oder keines wurde gegeben
  8    eine Datei oder die Ausgabe konnte nicht geschrieben werden (Datenträger voll)
  130  unterbrochen (Strg+C); der laufende Eintrag hinterlässt nichts
</translation>
    </message>
    <message>
        <source>%1: not a valid address; only local files can be opened.</source>
        <translation>%1: keine gültige Adresse; nur lokale Dateien können geöffnet werden.</translation>
    </message>
    <message>
        <source>%1: only local files can be opened, not %2 addresses.</source>
        <translation>%1: nur lokale Dateien können geöffnet werden, keine %2-Adressen.</translation>
    </message>
    <message>
        <source>%1: the file is on another machine (%2); only local files can be opened.</source>
        <translation>%1: die Datei liegt auf einem anderen Rechner (%2); nur lokale Dateien können geöffnet werden.</translation>
    </message>
    <message>
        <source>%1: the address names no file.</source>
        <translation>%1: die Adresse nennt keine Datei.</translation>
    </message>
    <message>
        <source>Without options it opens the window, with ARCHIVE listed. --test, --list,
--extract-to and --extract-here work without the window and without a display.</source>
        <translation>Ohne Optionen öffnet es das Fenster und listet ARCHIVE auf. --test, --list,
--extract-to und --extract-here arbeiten ohne Fenster und ohne Bildschirm.</translation>
    </message>
    <message>
        <source>Show this help and leave.</source>
        <translation>Diese Hilfe zeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the program&apos;s and the engine&apos;s versions and leave.</source>
        <translation>Die Versionen des Programms und der Engine zeigen und beenden.</translation>
    </message>
    <message>
        <source>Test each archive: a line per damaged member and one per archive.</source>
        <translation>Jedes Archiv prüfen: eine Zeile je beschädigtem Eintrag und eine je Archiv.</translation>
    </message>
    <message>
        <source>List the members of each archive.</source>
        <translation>Die Einträge jedes Archivs auflisten.</translation>
    </message>
    <message>
        <source>Extract each archive into DIR (made when missing), keeping the members&apos; folders.</source>
        <translation>Jedes Archiv nach DIR entpacken (wird angelegt, wenn es fehlt), mit den Ordnern der Einträge.</translation>
    </message>
    <message>
        <source>Extract each archive beside it, into a new folder named after it; an archive that holds one top folder only is extracted as it is.</source>
        <translation>Jedes Archiv daneben in einen neuen Ordner mit seinem Namen entpacken; ein Archiv mit nur einem obersten Ordner wird so entpackt, wie es ist.</translation>
    </message>
    <message>
        <source>Extract every member straight into the folder, without its folders.</source>
        <translation>Jeden Eintrag direkt in den Ordner entpacken, ohne seine Ordner.</translation>
    </message>
    <message>
        <source>Replace existing files (kept otherwise).</source>
        <translation>Vorhandene Dateien ersetzen (sonst bleiben sie erhalten).</translation>
    </message>
    <message>
        <source>Print one JSON document: every member with its outcome and reason, and the totals.</source>
        <translation>Ein JSON-Dokument ausgeben: jeden Eintrag mit Ergebnis und Grund, und die Summen.</translation>
    </message>
    <message>
        <source>Read names that are not marked as UTF-8 in this encoding (e.g. CP437, CP932, GBK, CP866); detected when not given.</source>
        <translation>Namen ohne UTF-8-Kennzeichen in dieser Kodierung lesen (z. B. CP437, CP932, GBK, CP866); ohne Angabe wird sie erkannt.</translation>
    </message>
    <message>
        <source>Read the password from the first line of FILE (asked on the terminal otherwise).</source>
        <translation>Das Kennwort aus der ersten Zeile von FILE lesen (sonst wird im Terminal gefragt).</translation>
    </message>
    <message>
        <source>The ZIP archive to open; several with --test, --list or --extract-*.</source>
        <translation>Das zu öffnende ZIP-Archiv; mehrere mit --test, --list oder --extract-*.</translation>
    </message>
    <message>
        <source>%1 cannot be combined; give one of them.</source>
        <translation>%1 gehen nicht zusammen; bitte nur eine davon angeben.</translation>
    </message>
    <message>
        <source>--%1 goes with --test, --list, --extract-to or --extract-here.</source>
        <translation>--%1 gehört zu --test, --list, --extract-to oder --extract-here.</translation>
    </message>
    <message>
        <source>--%1 goes with --extract-to or --extract-here, not with %2.</source>
        <translation>--%1 gehört zu --extract-to oder --extract-here, nicht zu %2.</translation>
    </message>
    <message>
        <source>--name-encoding needs an encoding name.</source>
        <translation>--name-encoding braucht den Namen einer Kodierung.</translation>
    </message>
    <message>
        <source>--name-encoding %1: no such encoding, or one that cannot hold names (it must keep ASCII as it is). Give auto (detected) or an encoding such as %2; &quot;iconv --list&quot; names the others.</source>
        <translation>--name-encoding %1: keine bekannte Kodierung, oder eine, die keine Namen fassen kann (ASCII muss bleiben, wie es ist). Geben Sie auto (erkennen) oder eine Kodierung wie %2 an; &quot;iconv --list&quot; nennt die übrigen.</translation>
    </message>
    <message>
        <source>%1 needs an archive.</source>
        <translation>%1 braucht ein Archiv.</translation>
    </message>
    <message>
        <source>--extract-to needs a folder.</source>
        <translation>--extract-to braucht einen Ordner.</translation>
    </message>
    <message>
        <source>--password-file needs a file.</source>
        <translation>--password-file braucht eine Datei.</translation>
    </message>
    <message>
        <source>cannot write the output</source>
        <translation>die Ausgabe kann nicht geschrieben werden</translation>
    </message>
</context>
<context>
    <name>RuntimeErrors</name>
    <message>
        <source>Key is not unique in collection</source>
        <translation>Schlüssel ist in der Auflistung nicht eindeutig</translation>
    </message>
    <message>
        <source>Invalid picture</source>
        <translation>Ungültiges Bild</translation>
    </message>
    <message>
        <source>Element not found</source>
        <translation>Element nicht gefunden</translation>
    </message>
    <message>
        <source>Index out of bounds</source>
        <translation>Index außerhalb der Grenzen</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Ungültiger Eigenschaftswert</translation>
    </message>
    <message>
        <source>Invalid procedure call or argument</source>
        <translation>Ungültiger Prozeduraufruf oder ungültiges Argument</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>Out of memory</source>
        <translation>Nicht genügend Speicher</translation>
    </message>
    <message>
        <source>Subscript out of range</source>
        <translation>Index außerhalb des gültigen Bereichs</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typen unverträglich</translation>
    </message>
    <message>
        <source>Application-defined or object-defined error</source>
        <translation>Anwendungs- oder objektdefinierter Fehler</translation>
    </message>
</context>
<context>
    <name>Script</name>
    <message>
        <source>stopped at the password prompt</source>
        <translation>bei der Kennwortabfrage abgebrochen</translation>
    </message>
    <message>
        <source>all good</source>
        <translation>alles in Ordnung</translation>
    </message>
    <message>
        <source>done, with warnings</source>
        <translation>fertig, mit Warnungen</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>beschädigt</translation>
    </message>
    <message>
        <source>cannot be opened</source>
        <translation>kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>wrong password, or none given</source>
        <translation>falsches Kennwort oder keines angegeben</translation>
    </message>
    <message>
        <source>could not be written</source>
        <translation>konnte nicht geschrieben werden</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source> (1 member)</source>
        <translation> (1 Eintrag)</translation>
    </message>
    <message>
        <source> (%1 members)</source>
        <translation> (%1 Einträge)</translation>
    </message>
    <message>
        <source>cannot make the folder %1: %2</source>
        <translation>der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>cannot make a new folder named after %1 in %2</source>
        <translation>in %2 kann kein neuer Ordner namens %1 angelegt werden</translation>
    </message>
    <message>
        <source>cannot read the password file %1: %2</source>
        <translation>die Kennwortdatei %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>the password file %1 is too large to hold a password</source>
        <translation>die Kennwortdatei %1 ist zu groß für ein Kennwort</translation>
    </message>
    <message>
        <source>the password file %1 holds no password on its first line</source>
        <translation>die Kennwortdatei %1 hat in der ersten Zeile kein Kennwort</translation>
    </message>
    <message>
        <source>Password for %1</source>
        <translation>Kennwort für %1</translation>
    </message>
    <message>
        <source>member %1 of %2, %3 of %4</source>
        <translation>Eintrag %1 von %2, %3 von %4</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Packed</source>
        <translation>Gepackt</translation>
    </message>
    <message>
        <source>Modified</source>
        <translation>Geändert</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>Methode</translation>
    </message>
    <message>
        <source>CRC-32</source>
        <translation>CRC-32</translation>
    </message>
    <message>
        <source>Encryption</source>
        <translation>Verschlüsselung</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>%1: %2 members, %3 bytes, %4 bytes packed
</source>
        <translation>%1: %2 Einträge, %3 Bytes, %4 Bytes gepackt
</translation>
    </message>
    <message>
        <source>cannot open</source>
        <translation>kann nicht geöffnet werden</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1: %2: kept the existing file
</source>
        <translation>%1: %2: vorhandene Datei behalten
</translation>
    </message>
    <message>
        <source>stopped: </source>
        <translation>angehalten: </translation>
    </message>
    <message>
        <source>%1 member tested</source>
        <translation>%1 Eintrag geprüft</translation>
    </message>
    <message>
        <source>%1 members tested</source>
        <translation>%1 Einträge geprüft</translation>
    </message>
    <message>
        <source>, no errors</source>
        <translation>, keine Fehler</translation>
    </message>
    <message>
        <source>, %1 with errors</source>
        <translation>, %1 mit Fehlern</translation>
    </message>
    <message>
        <source>%1 member extracted to %2</source>
        <translation>%1 Eintrag nach %2 entpackt</translation>
    </message>
    <message>
        <source>%1 members extracted to %2</source>
        <translation>%1 Einträge nach %2 entpackt</translation>
    </message>
    <message>
        <source>, %1 existing files kept</source>
        <translation>, %1 vorhandene Dateien behalten</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>, %1 skipped without a password</source>
        <translation>, %1 ohne Kennwort übersprungen</translation>
    </message>
    <message>
        <source>cannot write the output: %1</source>
        <translation>die Ausgabe kann nicht geschrieben werden: %1</translation>
    </message>
</context>
<context>
    <name>cRegistryBatch</name>
    <message>
        <source>Failed to save the registry values (error %1)</source>
        <translation>Die Registrierungswerte konnten nicht gespeichert werden (Fehler %1)</translation>
    </message>
</context>
<context>
    <name>frmExtractTo</name>
    <message>
        <source>Extract To Folder...</source>
        <translation>In Ordner entpacken...</translation>
    </message>
    <message>
        <source>Extract To:</source>
        <translation>Entpacken nach:</translation>
    </message>
    <message>
        <source>&amp;Use Folder Names</source>
        <translation>&amp;Ordnernamen verwenden</translation>
    </message>
    <message>
        <source>&amp;Overwrite Prompt</source>
        <translation>Vor Überschreiben &amp;fragen</translation>
    </message>
    <message>
        <source>Folder/Dirs</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>&amp;Extract To</source>
        <translation>&amp;Entpacken</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;New Folder...</source>
        <translation>&amp;Neuer Ordner...</translation>
    </message>
    <message>
        <source>Please enter the folder name.</source>
        <translation>Bitte geben Sie den Namen des Ordners ein.</translation>
    </message>
    <message>
        <source>An error occurred: </source>
        <translation>Ein Fehler ist aufgetreten: </translation>
    </message>
    <message>
        <source>The folder %1 does not exist.</source>
        <translation>Der Ordner %1 existiert nicht.</translation>
    </message>
</context>
<context>
    <name>frmOverwrite</name>
    <message>
        <source>File Exists</source>
        <translation>Datei vorhanden</translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation>&amp;Ja</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;Nein</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>&amp;Apply to All Files</source>
        <translation>Für &amp;alle Dateien übernehmen</translation>
    </message>
</context>
<context>
    <name>frmPassword</name>
    <message>
        <source>Enter Password</source>
        <translation>Kennwort eingeben</translation>
    </message>
    <message>
        <source>Password:</source>
        <translation>Kennwort:</translation>
    </message>
    <message>
        <source>Note: the password will be applied to files you subsequently extract from this archive, and will be automatically cleated when the archive is closed.</source>
        <translation>Hinweis: Das Kennwort gilt für die Dateien, die Sie danach aus diesem Archiv entpacken, und wird beim Schließen des Archivs automatisch gelöscht.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Please enter a password.</source>
        <translation>Bitte geben Sie ein Kennwort ein.</translation>
    </message>
</context>
<context>
    <name>frmUnzip</name>
    <message>
        <source>Unzip Tester</source>
        <translation>Unzip Tester</translation>
    </message>
    <message>
        <source>&amp;Open...</source>
        <translation>Ö&amp;ffnen...</translation>
    </message>
    <message>
        <source>&amp;Extract...</source>
        <translation>&amp;Entpacken...</translation>
    </message>
    <message>
        <source>&amp;Select All</source>
        <translation>&amp;Alle auswählen</translation>
    </message>
    <message>
        <source>&amp;Invert</source>
        <translation>&amp;Umkehren</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Ex&amp;tract...</source>
        <translation>E&amp;ntpacken...</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>&amp;Schließen</translation>
    </message>
    <message>
        <source>&amp;Invert Selection</source>
        <translation>Auswahl &amp;umkehren</translation>
    </message>
    <message>
        <source>&amp;About...</source>
        <translation>Ü&amp;ber...</translation>
    </message>
    <message>
        <source>Filename</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>Größe</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <source>Packed</source>
        <translation>Gepackt</translation>
    </message>
    <message>
        <source>Folder</source>
        <translation>Ordner</translation>
    </message>
    <message>
        <source>Zip Files (*.ZIP)|*.ZIP|ZIP-based Files (*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI)|*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI|All Files (*.*)|*.*</source>
        <translation>Zip-Dateien (*.ZIP)|*.ZIP|ZIP-basierte Dateien (*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI)|*.JAR;*.APK;*.EPUB;*.CBZ;*.XPI|Alle Dateien (*.*)|*.*</translation>
    </message>
    <message>
        <source>Choose Zip FIle to Open</source>
        <translation>Zu öffnende Zip-Datei wählen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Anhalten</translation>
    </message>
    <message>
        <source>

Error </source>
        <translation>

Fehler </translation>
    </message>
    <message>
        <source>%1/%2 members</source>
        <translation>%1/%2 Einträge</translation>
    </message>
    <message>
        <source>1 file extracted to %1</source>
        <translation>1 Datei entpackt nach %1</translation>
    </message>
    <message>
        <source>%1 files extracted to %2</source>
        <translation>%1 Dateien entpackt nach %2</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>, %1 übersprungen</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>1 member tested, no errors</source>
        <translation>1 Eintrag geprüft, keine Fehler</translation>
    </message>
    <message>
        <source>%1 members tested, no errors</source>
        <translation>%1 Einträge geprüft, keine Fehler</translation>
    </message>
    <message>
        <source>The unzip engine reported a problem (result %1).</source>
        <translation>Die Entpack-Engine hat ein Problem gemeldet (Ergebnis %1).</translation>
    </message>
    <message>
        <source>... and %1 more</source>
        <translation>... und %1 weitere</translation>
    </message>
    <message>
        <source>The details say why.</source>
        <translation>Die Details nennen die Gründe.</translation>
    </message>
    <message>
        <source>Unzip Tester
Corvex version %1

Unzip engine version %2</source>
        <translation>Unzip Tester
Corvex Version %1

Version der Entpack-Engine %2</translation>
    </message>
    <message>
        <source>

Project home: see README.md in the Corvex source tree</source>
        <translation>

Projektseite: siehe README.md im Quellbaum von Corvex</translation>
    </message>
    <message>
        <source>Do you want to overwrite the existing copy of </source>
        <translation>Soll die vorhandene Kopie von </translation>
    </message>
    <message>
        <source>?</source>
        <translation> überschrieben werden?</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>&amp;Find</source>
        <translation>&amp;Suchen</translation>
    </message>
    <message>
        <source>Method</source>
        <translation>Methode</translation>
    </message>
    <message>
        <source>CRC-32</source>
        <translation>CRC-32</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation>Rate</translation>
    </message>
    <message>
        <source>Encrypted</source>
        <translation>Verschlüsselt</translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation>Ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Copy &amp;Name</source>
        <translation>&amp;Namen kopieren</translation>
    </message>
    <message>
        <source>No private folder for copies could be made.</source>
        <translation>Es konnte kein privater Ordner für Kopien angelegt werden.</translation>
    </message>
    <message>
        <source>%1 is a link and is not opened.</source>
        <translation>%1 ist eine Verknüpfung und wird nicht geöffnet.</translation>
    </message>
    <message>
        <source>Opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>Modes</source>
        <translation>Modi</translation>
    </message>
    <message>
        <source>Link target</source>
        <translation>Verknüpfungsziel</translation>
    </message>
    <message>
        <source>P&amp;roperties...</source>
        <translation>&amp;Eigenschaften...</translation>
    </message>
    <message>
        <source> (has a comment)</source>
        <translation> (mit Kommentar)</translation>
    </message>
    <message>
        <source>Name &amp;Encoding</source>
        <translation>&amp;Namenskodierung</translation>
    </message>
    <message>
        <source>&amp;Auto</source>
        <translation>&amp;Automatisch</translation>
    </message>
    <message>
        <source>&amp;Auto (%1)</source>
        <translation>&amp;Automatisch (%1)</translation>
    </message>
    <message>
        <source>1 member ready to drop</source>
        <translation>1 Eintrag bereit zum Ablegen</translation>
    </message>
    <message>
        <source>%1 members ready to drop</source>
        <translation>%1 Einträge bereit zum Ablegen</translation>
    </message>
    <message>
        <source>Preparing the members to drop...</source>
        <translation>Einträge zum Ablegen werden vorbereitet...</translation>
    </message>
    <message>
        <source>Extract &amp;Here</source>
        <translation>&amp;Hier entpacken</translation>
    </message>
    <message>
        <source>Extract to Folder &amp;Named After the Archive</source>
        <translation>In Ordner mit dem Namen des &amp;Archivs entpacken</translation>
    </message>
    <message>
        <source>%1 tested</source>
        <translation>%1 geprüft</translation>
    </message>
    <message>
        <source>1 member tested</source>
        <translation>1 Eintrag geprüft</translation>
    </message>
    <message>
        <source>%1 members tested</source>
        <translation>%1 Einträge geprüft</translation>
    </message>
    <message>
        <source>, %1 with errors</source>
        <translation>, %1 mit Fehlern</translation>
    </message>
    <message>
        <source>, no errors</source>
        <translation>, keine Fehler</translation>
    </message>
    <message>
        <source>%1 extracted to %2</source>
        <translation>%1 entpackt nach %2</translation>
    </message>
    <message>
        <source>Stopped after %1 of %2 members: %3</source>
        <translation>Angehalten nach %1 von %2 Einträgen: %3</translation>
    </message>
    <message>
        <source>1 member failed.</source>
        <translation>1 Eintrag ist fehlgeschlagen.</translation>
    </message>
    <message>
        <source>%1 members failed.</source>
        <translation>%1 Einträge sind fehlgeschlagen.</translation>
    </message>
    <message>
        <source>1 member failed the test.</source>
        <translation>1 Eintrag hat die Prüfung nicht bestanden.</translation>
    </message>
    <message>
        <source>%1 members failed the test.</source>
        <translation>%1 Einträge haben die Prüfung nicht bestanden.</translation>
    </message>
    <message>
        <source>existing file kept</source>
        <translation>vorhandene Datei behalten</translation>
    </message>
    <message>
        <source>password not given</source>
        <translation>Kennwort nicht angegeben</translation>
    </message>
    <message>
        <source>declined</source>
        <translation>abgelehnt</translation>
    </message>
    <message>
        <source>damaged</source>
        <translation>beschädigt</translation>
    </message>
    <message>
        <source>wrong or missing password</source>
        <translation>Kennwort falsch oder fehlend</translation>
    </message>
    <message>
        <source>could not be written, or memory ran out</source>
        <translation>konnte nicht geschrieben werden, oder der Speicher reichte nicht</translation>
    </message>
    <message>
        <source>skipped: method not supported or name not safe</source>
        <translation>übersprungen: Methode nicht unterstützt oder Name nicht sicher</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>%1: %2 (%3)</source>
        <translation>%1: %2 (%3)</translation>
    </message>
    <message>
        <source>1 member skipped because you declined.</source>
        <translation>1 Eintrag übersprungen, weil Sie abgelehnt haben.</translation>
    </message>
    <message>
        <source>%1 members skipped because you declined.</source>
        <translation>%1 Einträge übersprungen, weil Sie abgelehnt haben.</translation>
    </message>
    <message>
        <source>1 existing file kept because Overwrite Prompt is off.</source>
        <translation>1 vorhandene Datei behalten, weil „Vor Überschreiben fragen“ aus ist.</translation>
    </message>
    <message>
        <source>%1 existing files kept because Overwrite Prompt is off.</source>
        <translation>%1 vorhandene Dateien behalten, weil „Vor Überschreiben fragen“ aus ist.</translation>
    </message>
    <message>
        <source>Te&amp;st</source>
        <translation>&amp;Testen</translation>
    </message>
    <message>
        <source>Opening %1...</source>
        <translation>%1 wird geöffnet...</translation>
    </message>
    <message>
        <source>Extracting to %1...</source>
        <translation>Entpacken nach %1...</translation>
    </message>
    <message>
        <source>Testing...</source>
        <translation>Prüfen...</translation>
    </message>
</context>
<context>
    <name>mFileIcons</name>
    <message>
        <source>The temporary folder is not available.</source>
        <translation>Der temporäre Ordner ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>The temporary folder&apos;s path is too long.</source>
        <translation>Der Pfad des temporären Ordners ist zu lang.</translation>
    </message>
    <message>
        <source>Not a file type.</source>
        <translation>Kein Dateityp.</translation>
    </message>
    <message>
        <source>The file type is too long.</source>
        <translation>Der Dateityp ist zu lang.</translation>
    </message>
</context>
<context>
    <name>ZipListModel</name>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>Other</source>
        <translation>Andere</translation>
    </message>
</context>
<context>
    <name>ArchiveProperties</name>
    <message>
        <source>Other</source>
        <translation>Andere</translation>
    </message>
</context>
<context>
    <name>frmProperties</name>
    <message>
        <source>Properties</source>
        <translation>Eigenschaften</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation>%1 Bytes</translation>
    </message>
    <message>
        <source>Path:</source>
        <translation>Pfad:</translation>
    </message>
    <message>
        <source>Size on disk:</source>
        <translation>Größe auf dem Datenträger:</translation>
    </message>
    <message>
        <source>Members:</source>
        <translation>Einträge:</translation>
    </message>
    <message>
        <source>%1 files, %2 folders, %3 links</source>
        <translation>%1 Dateien, %2 Ordner, %3 Verknüpfungen</translation>
    </message>
    <message>
        <source>Unpacked:</source>
        <translation>Entpackt:</translation>
    </message>
    <message>
        <source>Packed:</source>
        <translation>Gepackt:</translation>
    </message>
    <message>
        <source>Ratio:</source>
        <translation>Rate:</translation>
    </message>
    <message>
        <source>%1% saved</source>
        <translation>%1 % gespart</translation>
    </message>
    <message>
        <source>Methods:</source>
        <translation>Methoden:</translation>
    </message>
    <message>
        <source>Encryption:</source>
        <translation>Verschlüsselung:</translation>
    </message>
    <message>
        <source>None</source>
        <translation>Keine</translation>
    </message>
    <message>
        <source>ZIP64:</source>
        <translation>ZIP64:</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Data ahead:</source>
        <translation>Daten davor:</translation>
    </message>
    <message>
        <source>Name encoding:</source>
        <translation>Namenskodierung:</translation>
    </message>
    <message>
        <source>Comment:</source>
        <translation>Kommentar:</translation>
    </message>
    <message>
        <source>This archive has no comment.</source>
        <translation>Dieses Archiv hat keinen Kommentar.</translation>
    </message>
</context>
<context>
    <name>NameEncodings</name>
    <message>
        <source>&amp;Auto</source>
        <translation>&amp;Automatisch</translation>
    </message>
    <message>
        <source>CP437 (DOS, United States)</source>
        <translation>CP437 (DOS, USA)</translation>
    </message>
    <message>
        <source>CP850 (DOS, Western Europe)</source>
        <translation>CP850 (DOS, Westeuropa)</translation>
    </message>
    <message>
        <source>CP852 (DOS, Central Europe)</source>
        <translation>CP852 (DOS, Mitteleuropa)</translation>
    </message>
    <message>
        <source>CP866 (DOS, Cyrillic)</source>
        <translation>CP866 (DOS, Kyrillisch)</translation>
    </message>
    <message>
        <source>CP932 (Shift-JIS, Japanese)</source>
        <translation>CP932 (Shift-JIS, Japanisch)</translation>
    </message>
    <message>
        <source>CP936 (GBK, Simplified Chinese)</source>
        <translation>CP936 (GBK, vereinfachtes Chinesisch)</translation>
    </message>
    <message>
        <source>CP949 (Korean)</source>
        <translation>CP949 (Koreanisch)</translation>
    </message>
    <message>
        <source>CP950 (Big5, Traditional Chinese)</source>
        <translation>CP950 (Big5, traditionelles Chinesisch)</translation>
    </message>
    <message>
        <source>CP1250 (Windows, Central Europe)</source>
        <translation>CP1250 (Windows, Mitteleuropa)</translation>
    </message>
    <message>
        <source>CP1251 (Windows, Cyrillic)</source>
        <translation>CP1251 (Windows, Kyrillisch)</translation>
    </message>
    <message>
        <source>CP1252 (Windows, Western Europe)</source>
        <translation>CP1252 (Windows, Westeuropa)</translation>
    </message>
    <message>
        <source>KOI8-R (Russian)</source>
        <translation>KOI8-R (Russisch)</translation>
    </message>
    <message>
        <source>ISO-8859-1 (Latin-1)</source>
        <translation>ISO-8859-1 (Latin-1)</translation>
    </message>
    <message>
        <source>ISO-8859-2 (Latin-2)</source>
        <translation>ISO-8859-2 (Latin-2)</translation>
    </message>
    <message>
        <source>ISO-8859-5 (Cyrillic)</source>
        <translation>ISO-8859-5 (Kyrillisch)</translation>
    </message>
    <message>
        <source>ISO-8859-7 (Greek)</source>
        <translation>ISO-8859-7 (Griechisch)</translation>
    </message>
</context>
<context>
    <name>StatusTexts</name>
    <message>
        <source>1 member</source>
        <translation>1 Eintrag</translation>
    </message>
    <message>
        <source>%1 members</source>
        <translation>%1 Einträge</translation>
    </message>
    <message>
        <source>Extracting: %1</source>
        <translation>Entpacke: %1</translation>
    </message>
    <message>
        <source>Testing: %1 OK</source>
        <translation>Prüfe: %1 OK</translation>
    </message>
    <message>
        <source>Creating folder: %1</source>
        <translation>Lege Ordner an: %1</translation>
    </message>
    <message>
        <source>Linking: %1</source>
        <translation>Verknüpfe: %1</translation>
    </message>
    <message>
        <source>The archive is damaged</source>
        <translation>Das Archiv ist beschädigt</translation>
    </message>
    <message>
        <source>The archive is missing, cannot be read or is no ZIP archive</source>
        <translation>Das Archiv fehlt, ist nicht lesbar oder ist kein ZIP-Archiv</translation>
    </message>
    <message>
        <source>The unzip engine refused the request</source>
        <translation>Die Entpack-Engine hat die Anfrage abgelehnt</translation>
    </message>
    <message>
        <source>No member matches</source>
        <translation>Kein Eintrag passt</translation>
    </message>
    <message>
        <source>A password was not given, or was wrong</source>
        <translation>Ein Kennwort wurde nicht angegeben oder war falsch</translation>
    </message>
    <message>
        <source>Could not be written, or memory ran out</source>
        <translation>Konnte nicht geschrieben werden, oder der Speicher reichte nicht</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>%1, %2 bytes, %3 bytes packed (%4% saved)</source>
        <translation>%1, %2 Bytes, %3 Bytes gepackt (%4 % gespart)</translation>
    </message>
    <message>
        <source>ENGINE_LINES</source>
        <comment>&quot;engine&quot;: the status bar shows the engine&apos;s English lines while a call runs; &quot;window&quot;: it keeps the window&apos;s own texts</comment>
        <translation>window</translation>
    </message>
</context>
</TS>

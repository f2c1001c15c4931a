<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>BatchEndNotice</name>
    <message>
        <source>Conversion stopped</source>
        <translation>Conversion arrêtée</translation>
    </message>
    <message>
        <source>1 conversion failed</source>
        <translation>1 conversion a échoué</translation>
    </message>
    <message numerus="yes">
        <source>%n conversions failed</source>
        <translation>
            <numerusform>%n conversion a échoué</numerusform>
            <numerusform>%n conversions ont échoué</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversions completed</source>
        <translation>Conversions terminées</translation>
    </message>
    <message>
        <source>%1 done, %2 failed, %3 stopped</source>
        <translation>%1 terminées, %2 échouées, %3 arrêtées</translation>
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
        <translation>Utilisation&#xa0;: quorbel [FICHIER...]

Ouvre la fenêtre du convertisseur. Chaque FICHIER est listé comme «&#xa0;Ajouter un fichier&#xa0;» le
liste, avec la taille de sa vidéo, sa fréquence d&apos;images et sa durée. Choisissez un format de
sortie, ses paramètres vidéo et audio et un dossier de sortie, puis appuyez sur «&#xa0;Convertir&#xa0;»
(F5)&#xa0;: chaque fichier coché est converti à son tour, avec sa progression dans sa ligne et celle
de tout le lot dans le titre. Chaque fichier est converti dans un processus à part
(quorbel-worker)&#xa0;: si un fichier fait planter le convertisseur, seule sa ligne échoue et le lot
continue.

Options&#xa0;:
  -h, --help     afficher ce texte et quitter
  --version      afficher la version et quitter
Les options que Qt donne à tout programme, comme -platform NOM ou -style NOM, sont aussi
comprises.

Touches&#xa0;:
  Ctrl+O         Ajouter un fichier
  F5             Lancer la conversion
  Échap          Arrêter&#xa0;: met le lot en pause et demande s&apos;il faut l&apos;arrêter
  Suppr          retire la ligne sélectionnée
  F1             l&apos;aide, dans le navigateur du bureau
  Ctrl+Q         Quitter&#xa0;: garde les choix et quitte aussitôt
  Gauche, Droite sur l’image de l’aperçu&#xa0;: 5 s en arrière ou en avant (un double-clic ouvre le
                 grand aperçu)

Fichiers&#xa0;:
  ~/.config/Tamsery/Quorbel.ini
                 les choix conservés d&apos;une session à l&apos;autre (dossier de sortie, format,
                 écrasement, lignes de la liste des formats, zoom vidéo), écrits à la fermeture de
                 la fenêtre&#xa0;; sous $XDG_CONFIG_HOME si cette variable est définie
  ~/.local/share/quorbel/registry
                 le registre des filtres, dans lequel la fenêtre enregistre le WMV Parser, son
                 séparateur Windows Media, en arrière-plan à chaque démarrage&#xa0;; sous $XDG_DATA_HOME
                 si cette variable est définie&#xa0;; $QUORBEL_REGISTRY désigne un autre fichier

Code de sortie&#xa0;: 0 quand la fenêtre a été fermée&#xa0;; 1 quand les bibliothèques multimédias
n&apos;ont pas pu être utilisées.
</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>Please Add Files To Convert!</source>
        <translation>Veuillez ajouter des fichiers à convertir&#xa0;!</translation>
    </message>
    <message>
        <source>Please select an output folder!</source>
        <translation>Veuillez choisir un dossier de sortie&#xa0;!</translation>
    </message>
    <message>
        <source>Fail to add file to list!</source>
        <translation>Impossible d&apos;ajouter le fichier à la liste&#xa0;!</translation>
    </message>
    <message>
        <source>All Conversions Completed</source>
        <translation>Toutes les conversions sont terminées</translation>
    </message>
    <message>
        <source>%1 of %2 conversions completed. %3 failed.</source>
        <translation>Conversions terminées&#xa0;: %1 sur %2. Échecs&#xa0;: %3.</translation>
    </message>
    <message>
        <source>Stop all conversions?</source>
        <translation>Arrêter toutes les conversions&#xa0;?</translation>
    </message>
    <message>
        <source>Please select an output folder</source>
        <translation>Veuillez choisir un dossier de sortie</translation>
    </message>
    <message>
        <source>Some files are missing. Please re-install this software</source>
        <translation>Des fichiers sont manquants. Veuillez réinstaller ce logiciel.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Échec</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Abandonné</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Erreur</translation>
    </message>
    <message>
        <source>File Size : %1</source>
        <translation>Taille du fichier&#xa0;: %1</translation>
    </message>
    <message>
        <source>The output folder &quot;%1&quot;
does not exist or has been deleted!
Please choose a new output folder.</source>
        <translation>Le dossier de sortie «&#xa0;%1&#xa0;»
n&apos;existe pas ou a été supprimé&#xa0;!
Veuillez choisir un nouveau dossier de sortie.</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Avertissement</translation>
    </message>
</context>
<context>
    <name>quorbel::window::AboutBox</name>
    <message>
        <source>About</source>
        <translation>À propos de Quorbel</translation>
    </message>
    <message>
        <source>Visit our Website</source>
        <translation>Visiter notre site web</translation>
    </message>
    <message>
        <source>Contact Support Department</source>
        <translation>Contacter le support technique</translation>
    </message>
</context>
<context>
    <name>quorbel::window::DesktopNotifier</name>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
</context>
<context>
    <name>quorbel::window::LargePreview</name>
    <message>
        <source>Large Preview</source>
        <translation>Grand aperçu</translation>
    </message>
</context>
<context>
    <name>quorbel::window::MainWindow</name>
    <message>
        <source>Source files</source>
        <translation>Fichiers source</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Prêt</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Ajouter un fichier</translation>
    </message>
    <message>
        <source>Go Convert</source>
        <translation>Lancer la conversion</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Options</translation>
    </message>
    <message>
        <source>Set Additional Options</source>
        <translation>Définir les options supplémentaires</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>Open HelpFile</source>
        <translation>Ouvrir l&apos;aide</translation>
    </message>
    <message>
        <source>Visit Our Website</source>
        <translation>Visiter notre site web</translation>
    </message>
    <message>
        <source>About</source>
        <translation>À propos de Quorbel</translation>
    </message>
    <message>
        <source>Check All Items</source>
        <translation>Cocher tous les éléments</translation>
    </message>
    <message>
        <source>Uncheck All Items</source>
        <translation>Décocher tous les éléments</translation>
    </message>
    <message>
        <source>Remove Selected Items</source>
        <translation>Retirer les éléments sélectionnés</translation>
    </message>
    <message>
        <source>Remove All Items</source>
        <translation>Retirer tous les éléments</translation>
    </message>
    <message>
        <source>Play Selected File</source>
        <translation>Lire le fichier sélectionné</translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation>Afficher les détails</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>No program could open the help. It is the file
%1</source>
        <translation>Aucun programme n&apos;a pu ouvrir l&apos;aide. Elle se trouve dans le fichier
%1</translation>
    </message>
    <message>
        <source>No program could open our website. Its address is
%1</source>
        <translation>Aucun programme n&apos;a pu ouvrir notre site web. Son adresse est
%1</translation>
    </message>
    <message>
        <source>No problem was reported for this file.</source>
        <translation>Aucun problème n&apos;a été signalé pour ce fichier.</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Raison&#xa0;: %1</translation>
    </message>
    <message>
        <source>What the conversion said:</source>
        <translation>Messages de la conversion&#xa0;:</translation>
    </message>
    <message>
        <source>Details of %1</source>
        <translation>Détails de %1</translation>
    </message>
    <message>
        <source>No program could open the folder
%1</source>
        <translation>Aucun programme n’a pu ouvrir le dossier
%1</translation>
    </message>
    <message>
        <source>No program could play the file
%1</source>
        <translation>Aucun programme n’a pu lire le fichier
%1</translation>
    </message>
    <message>
        <source>Large Preview</source>
        <translation>Grand aperçu</translation>
    </message>
    <message>
        <source>Play Output File</source>
        <translation>Lire le fichier de sortie</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Ouvrir le dossier de sortie</translation>
    </message>
</context>
<context>
    <name>quorbel::window::OptionsDialog</name>
    <message>
        <source>Additional Options</source>
        <translation>Options supplémentaires</translation>
    </message>
    <message>
        <source> Video Options </source>
        <translation> Options vidéo </translation>
    </message>
    <message>
        <source>Video Zoom : </source>
        <translation>Zoom vidéo&#xa0;:</translation>
    </message>
    <message>
        <source>Aspect Ratio : </source>
        <translation>Rapport d&apos;aspect&#xa0;:</translation>
    </message>
    <message>
        <source>Video Zoom</source>
        <translation>Zoom vidéo</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Rapport d&apos;aspect</translation>
    </message>
    <message>
        <source> General Options </source>
        <translation> Options générales </translation>
    </message>
    <message>
        <source>Overwrite Existing File With The Same Name</source>
        <translation>Écraser le fichier existant du même nom</translation>
    </message>
    <message>
        <source>Drop Down Items in Output Format List</source>
        <translation>Lignes visibles de la liste des formats de sortie</translation>
    </message>
    <message>
        <source>Convert at once</source>
        <translation>Conversions simultanées</translation>
    </message>
    <message>
        <source>How many files convert at the same time</source>
        <translation>Nombre de fichiers convertis en même temps</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Terminé</translation>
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
        <translation>Temps</translation>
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
        <translation>Aperçu</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Lire</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Playing in the large preview</source>
        <translation>Lecture dans le grand aperçu</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PreviewPlayer</name>
    <message>
        <source>Preview player</source>
        <translation>Lecteur d&apos;aperçu</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SettingsGroups</name>
    <message>
        <source> Video Settings </source>
        <translation> Paramètres vidéo </translation>
    </message>
    <message>
        <source>Video Quality :</source>
        <translation>Qualité vidéo&#xa0;:</translation>
    </message>
    <message>
        <source>Video Codec :</source>
        <translation>Codec vidéo&#xa0;:</translation>
    </message>
    <message>
        <source>Video Size :</source>
        <translation>Taille vidéo&#xa0;:</translation>
    </message>
    <message>
        <source>Framerate :</source>
        <translation>Images/s&#xa0;:</translation>
    </message>
    <message>
        <source> Audio Settings </source>
        <translation> Paramètres audio </translation>
    </message>
    <message>
        <source>Audio  Quality : </source>
        <translation>Qualité audio&#xa0;:</translation>
    </message>
    <message>
        <source>Audio Codec :</source>
        <translation>Codec audio&#xa0;:</translation>
    </message>
    <message>
        <source>Audio Channels :</source>
        <translation>Canaux audio&#xa0;:</translation>
    </message>
    <message>
        <source>Sampling Rate :</source>
        <translation>Échantillonnage&#xa0;:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Video Size</source>
        <translation>Taille vidéo</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Images/s</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Durée</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Sortie</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progression</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Images</translation>
    </message>
</context>
<context>
    <name>quorbel::window::ToolStrip</name>
    <message>
        <source>Add File</source>
        <translation>Ajouter un fichier</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Retirer</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vider</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Arrêter</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convertir</translation>
    </message>
    <message>
        <source>Output Format :</source>
        <translation>Format de sortie&#xa0;:</translation>
    </message>
    <message>
        <source>Choose Output Format</source>
        <translation>Choisir le format de sortie</translation>
    </message>
    <message>
        <source>Output Folder :</source>
        <translation>Dossier de sortie&#xa0;:</translation>
    </message>
    <message>
        <source>Output Folder</source>
        <translation>Dossier de sortie</translation>
    </message>
    <message>
        <source>Choose Output Folder</source>
        <translation>Choisir le dossier de sortie</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>BatchEndNotice</name>
    <message>
        <source>Conversion stopped</source>
        <translation>Conversión detenida</translation>
    </message>
    <message>
        <source>1 conversion failed</source>
        <translation>1 conversión ha fallado</translation>
    </message>
    <message numerus="yes">
        <source>%n conversions failed</source>
        <translation>
            <numerusform>%n conversión ha fallado</numerusform>
            <numerusform>%n conversiones han fallado</numerusform>
        </translation>
    </message>
    <message>
        <source>Conversions completed</source>
        <translation>Conversiones completadas</translation>
    </message>
    <message>
        <source>%1 done, %2 failed, %3 stopped</source>
        <translation>%1 hechas, %2 fallidas, %3 detenidas</translation>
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
        <translation>Uso: quorbel [ARCHIVO...]

Abre la ventana del conversor. Cada ARCHIVO se añade a la lista como lo hace «Añadir archivo»,
con la resolución de su vídeo, sus cuadros por segundo y su duración. Elija un formato de salida,
sus ajustes de vídeo y audio y una carpeta de salida, y pulse «Convertir» (F5): cada archivo
marcado se convierte por turno, con su progreso en su fila y el de todo el lote en el título.
Cada archivo se convierte en un proceso propio (quorbel-worker): si un archivo hace fallar al
conversor, solo falla su propia fila y el lote continúa.

Opciones:
  -h, --help     muestra este texto y termina
  --version      muestra la versión y termina
También se admiten las opciones que Qt da a todo programa, como -platform NOMBRE o
-style NOMBRE.

Teclas:
  Ctrl+O         Añadir archivo
  F5             Iniciar conversión
  Esc            Detener: pausa el lote y pregunta si se debe detener
  Supr           quita la fila seleccionada
  F1             la ayuda, en el navegador del escritorio
  Ctrl+Q         Salir: guarda las opciones elegidas y termina enseguida
  Izquierda, Derecha
                 en la imagen de la vista previa: 5 s atrás o adelante (un doble clic abre
                 la vista previa grande)

Archivos:
  ~/.config/Tamsery/Quorbel.ini
                 las opciones que se conservan entre ejecuciones (carpeta de salida, formato,
                 sobrescritura, líneas de la lista de formatos, zoom de vídeo), escritas al cerrar
                 la ventana; en $XDG_CONFIG_HOME si esa variable está definida
  ~/.local/share/quorbel/registry
                 el registro de filtros, en el que la ventana registra el WMV Parser, su separador
                 de Windows Media, en segundo plano en cada inicio; en $XDG_DATA_HOME si esa
                 variable está definida; $QUORBEL_REGISTRY indica otro archivo

Estado de salida: 0 si se cerró la ventana; 1 si no se pudieron usar las bibliotecas multimedia.
</translation>
    </message>
</context>
<context>
    <name>CoreTexts</name>
    <message>
        <source>Please Add Files To Convert!</source>
        <translation>¡Añada archivos para convertir!</translation>
    </message>
    <message>
        <source>Please select an output folder!</source>
        <translation>¡Elija una carpeta de salida!</translation>
    </message>
    <message>
        <source>Fail to add file to list!</source>
        <translation>¡No se pudo añadir el archivo a la lista!</translation>
    </message>
    <message>
        <source>All Conversions Completed</source>
        <translation>Todas las conversiones han terminado</translation>
    </message>
    <message>
        <source>%1 of %2 conversions completed. %3 failed.</source>
        <translation>Conversiones terminadas: %1 de %2. Fallidas: %3.</translation>
    </message>
    <message>
        <source>Stop all conversions?</source>
        <translation>¿Detener todas las conversiones?</translation>
    </message>
    <message>
        <source>Please select an output folder</source>
        <translation>Elija una carpeta de salida</translation>
    </message>
    <message>
        <source>Some files are missing. Please re-install this software</source>
        <translation>Faltan algunos archivos. Vuelva a instalar este programa.</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Hecho</translation>
    </message>
    <message>
        <source>Fail</source>
        <translation>Fallido</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>Cancelado</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File Size : %1</source>
        <translation>Tamaño del archivo: %1</translation>
    </message>
    <message>
        <source>The output folder &quot;%1&quot;
does not exist or has been deleted!
Please choose a new output folder.</source>
        <translation>La carpeta de salida «%1»
¡no existe o se ha eliminado!
Elija una nueva carpeta de salida.</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>Information</source>
        <translation>Información</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>Advertencia</translation>
    </message>
</context>
<context>
    <name>quorbel::window::AboutBox</name>
    <message>
        <source>About</source>
        <translation>Acerca de Quorbel</translation>
    </message>
    <message>
        <source>Visit our Website</source>
        <translation>Visitar nuestro sitio web</translation>
    </message>
    <message>
        <source>Contact Support Department</source>
        <translation>Contactar con el soporte técnico</translation>
    </message>
</context>
<context>
    <name>quorbel::window::DesktopNotifier</name>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
</context>
<context>
    <name>quorbel::window::LargePreview</name>
    <message>
        <source>Large Preview</source>
        <translation>Vista previa grande</translation>
    </message>
</context>
<context>
    <name>quorbel::window::MainWindow</name>
    <message>
        <source>Source files</source>
        <translation>Archivos de origen</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Listo</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>Add File</source>
        <translation>Añadir archivo</translation>
    </message>
    <message>
        <source>Go Convert</source>
        <translation>Iniciar la conversión</translation>
    </message>
    <message>
        <source>Exit</source>
        <translation>Salir</translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation>&amp;Opciones</translation>
    </message>
    <message>
        <source>Set Additional Options</source>
        <translation>Establecer opciones adicionales</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>Open HelpFile</source>
        <translation>Abrir la ayuda</translation>
    </message>
    <message>
        <source>Visit Our Website</source>
        <translation>Visitar nuestro sitio web</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Acerca de Quorbel</translation>
    </message>
    <message>
        <source>Check All Items</source>
        <translation>Marcar todos los elementos</translation>
    </message>
    <message>
        <source>Uncheck All Items</source>
        <translation>Desmarcar todos los elementos</translation>
    </message>
    <message>
        <source>Remove Selected Items</source>
        <translation>Quitar los elementos seleccionados</translation>
    </message>
    <message>
        <source>Remove All Items</source>
        <translation>Quitar todos los elementos</translation>
    </message>
    <message>
        <source>Play Selected File</source>
        <translation>Reproducir el archivo seleccionado</translation>
    </message>
    <message>
        <source>Show Details</source>
        <translation>Mostrar detalles</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>No program could open the help. It is the file
%1</source>
        <translation>Ningún programa pudo abrir la ayuda. Se encuentra en el archivo
%1</translation>
    </message>
    <message>
        <source>No program could open our website. Its address is
%1</source>
        <translation>Ningún programa pudo abrir nuestro sitio web. Su dirección es
%1</translation>
    </message>
    <message>
        <source>No problem was reported for this file.</source>
        <translation>No se ha informado de ningún problema con este archivo.</translation>
    </message>
    <message>
        <source>Reason: %1</source>
        <translation>Motivo: %1</translation>
    </message>
    <message>
        <source>What the conversion said:</source>
        <translation>Mensajes de la conversión:</translation>
    </message>
    <message>
        <source>Details of %1</source>
        <translation>Detalles de %1</translation>
    </message>
    <message>
        <source>No program could open the folder
%1</source>
        <translation>Ningún programa pudo abrir la carpeta
%1</translation>
    </message>
    <message>
        <source>No program could play the file
%1</source>
        <translation>Ningún programa pudo reproducir el archivo
%1</translation>
    </message>
    <message>
        <source>Large Preview</source>
        <translation>Vista previa grande</translation>
    </message>
    <message>
        <source>Play Output File</source>
        <translation>Reproducir archivo de salida</translation>
    </message>
    <message>
        <source>Open Output Folder</source>
        <translation>Abrir carpeta de salida</translation>
    </message>
</context>
<context>
    <name>quorbel::window::OptionsDialog</name>
    <message>
        <source>Additional Options</source>
        <translation>Opciones adicionales</translation>
    </message>
    <message>
        <source> Video Options </source>
        <translation> Opciones de vídeo </translation>
    </message>
    <message>
        <source>Video Zoom : </source>
        <translation>Zoom de vídeo:</translation>
    </message>
    <message>
        <source>Aspect Ratio : </source>
        <translation>Relación de aspecto:</translation>
    </message>
    <message>
        <source>Video Zoom</source>
        <translation>Zoom de vídeo</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>Relación de aspecto</translation>
    </message>
    <message>
        <source> General Options </source>
        <translation> Opciones generales </translation>
    </message>
    <message>
        <source>Overwrite Existing File With The Same Name</source>
        <translation>Sobrescribir el archivo existente con el mismo nombre</translation>
    </message>
    <message>
        <source>Drop Down Items in Output Format List</source>
        <translation>Líneas visibles de la lista de formatos de salida</translation>
    </message>
    <message>
        <source>Convert at once</source>
        <translation>Conversiones simultáneas</translation>
    </message>
    <message>
        <source>How many files convert at the same time</source>
        <translation>Cuántos archivos se convierten a la vez</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Aceptar</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PositionBar</name>
    <message>
        <source>Position</source>
        <translation>Posición</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>Tiempo</translation>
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
        <translation>Vista previa</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>Reproducir</translation>
    </message>
    <message>
        <source>Pause</source>
        <translation>Pausa</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Playing in the large preview</source>
        <translation>Reproduciendo en la vista previa grande</translation>
    </message>
</context>
<context>
    <name>quorbel::window::PreviewPlayer</name>
    <message>
        <source>Preview player</source>
        <translation>Reproductor de vista previa</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SettingsGroups</name>
    <message>
        <source> Video Settings </source>
        <translation> Ajustes de vídeo </translation>
    </message>
    <message>
        <source>Video Quality :</source>
        <translation>Calidad de vídeo:</translation>
    </message>
    <message>
        <source>Video Codec :</source>
        <translation>Códec de vídeo:</translation>
    </message>
    <message>
        <source>Video Size :</source>
        <translation>Tamaño de vídeo:</translation>
    </message>
    <message>
        <source>Framerate :</source>
        <translation>Cuadros/s:</translation>
    </message>
    <message>
        <source> Audio Settings </source>
        <translation> Ajustes de audio </translation>
    </message>
    <message>
        <source>Audio  Quality : </source>
        <translation>Calidad de audio:</translation>
    </message>
    <message>
        <source>Audio Codec :</source>
        <translation>Códec de audio:</translation>
    </message>
    <message>
        <source>Audio Channels :</source>
        <translation>Canales de audio:</translation>
    </message>
    <message>
        <source>Sampling Rate :</source>
        <translation>Muestreo:</translation>
    </message>
    <message>
        <source>Volume</source>
        <translation>Volumen</translation>
    </message>
</context>
<context>
    <name>quorbel::window::SourceListModel</name>
    <message>
        <source>File Name</source>
        <translation>Nombre de archivo</translation>
    </message>
    <message>
        <source>Video Size</source>
        <translation>Resolución</translation>
    </message>
    <message>
        <source>Frame Rate</source>
        <translation>Cuadros/s</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>Duración</translation>
    </message>
    <message>
        <source>Output</source>
        <translation>Salida</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Progreso</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>Cuadros</translation>
    </message>
</context>
<context>
    <name>quorbel::window::ToolStrip</name>
    <message>
        <source>Add File</source>
        <translation>Añadir archivo</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Quitar</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Vaciar</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation>Detener</translation>
    </message>
    <message>
        <source>Convert</source>
        <translation>Convertir</translation>
    </message>
    <message>
        <source>Output Format :</source>
        <translation>Formato de salida:</translation>
    </message>
    <message>
        <source>Choose Output Format</source>
        <translation>Elegir el formato de salida</translation>
    </message>
    <message>
        <source>Output Folder :</source>
        <translation>Carpeta de salida:</translation>
    </message>
    <message>
        <source>Output Folder</source>
        <translation>Carpeta de salida</translation>
    </message>
    <message>
        <source>Choose Output Folder</source>
        <translation>Elegir la carpeta de salida</translation>
    </message>
</context>
</TS>

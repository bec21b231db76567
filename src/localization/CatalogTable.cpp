/*
 * Holds the fixed display texts in English, French and German as a compile-time array and hands
 * them out as one read-only view. The rows are constexpr string_views over string literals, so
 * nothing is allocated or filled in at run time and no setup call has to come before the first
 * use. Data goes one way: a caller takes the span from CatalogRows and walks or searches it, since
 * neither a lookup nor a choice of language happens here. Rows are filled by position, English,
 * French, then German, so two swapped texts still compile and end up under the wrong language.
 */
#include "CatalogTable.h"

namespace mendarix {
namespace {

// Where an English key breaks its lines with LF, the translations use CR LF.
constexpr CatalogRow kRows[] = {
    {"The repairing process was completed successfully.",
     "Le processus de réparation a été réalisé avec succès",
     "Der Reparaturvorgang wurde erfolgreich abgeschlossen."},
    {"OK", "D'ACCORD", "OK"},
    {"Please close and restart software.", "Veuillez fermer et redémarrer le logiciel.",
     "Bitte schließen Sie die Software und starten Sie sie neu."},
    {"Please provide saving location.", "Veuillez indiquer l'emplacement d'enregistrement.",
     "Bitte geben Sie den Speicherort an."},
    {"Please provide file name.", "Veuillez indiquer le nom du fichier.", "Bitte geben Sie den Dateinamen an."},
    {"Please provide valid path.", "Veuillez indiquer un chemin valide.", "Bitte geben Sie einen gültigen Pfad an."},
    {"Please provide valid file name.", "Veuillez indiquer un nom de fichier valide.",
     "Bitte geben Sie einen gültigen Dateinamen an."},
    {"Please provide different file name.", "Veuillez indiquer un nom de fichier différent.",
     "Bitte geben Sie einen anderen Dateinamen an."},
    {"Another Instance of Mendarix is running.", "Une autre instance de Mendarix est en cours d'exécution.",
     "Eine andere Instanz von Mendarix wird ausgeführt."},
    {"Visit Home Page", "Visiter la page d'accueil", "Startseite besuchen"},
    {"Contact Sales", "Contacter le service commercial", "Vertrieb kontaktieren"},
    {"Contact Support", "Contacter l'assistance", "Support kontaktieren"},
    {"\nClick Add File(s) to list PDF file(s) for repair operation.\nClick Repair to repair the listed file(s).",
     "\r\nCliquez sur Ajouter des fichiers pour répertorier les fichiers PDF à réparer.\r\nCliquez sur Réparation "
     "pour réparer le(s) fichier(s) répertorié(s).",
     "\r\nKlicken Sie auf Datei(en) hinzufügen um die zu reparierende(n) PDF-Datei(en) aufzulisten.\r\nKlicken Sie "
     "auf Reparieren um die aufgelisteten Dateien zu reparieren."},
    {"\nPlease wait while the current process finishes…",
     "\r\nVeuillez patienter pendant que le processus en cours se termine...",
     "\r\nBitte warten Sie, bis der aktuelle Vorgang abgeschlossen ist …"},
    {"\nFile repair process is completed. Click Back button to repair more file(s) \nor click Finish button to exit "
     "the software.",
     "\r\nLa réparation du fichier est terminée. Cliquez sur le bouton Retour pour réparer d'autres fichiers \r\nou "
     "Cliquez sur le bouton Finition pour quitter le logiciel.",
     "\r\nDer Dateireparaturvorgang ist abgeschlossen. Klicken Sie auf die Schaltfläche Zurück um weitere Dateien zu "
     "\r\nreparieren. oder Klicken Sie auf die Schaltfläche Fertigstellen um die Software zu beenden."},
    {"File Name", "Nom du fichier", "Dateiname"},
    {"Repair", "Réparation", "Reparieren"},
    {"Back", "Retour", "Zurück"},
    {"Stop", "Arrêter", "Stopp"},
    {"Finish", "Finition", "Fertigstellen"},
    {"Remove File(s)", "Supprimer le(s) fichier(s)", "Datei(en) entfernen"},
    {"Remove All File(s)", "Supprimer tous les fichiers", "Alle Dateien entfernen"},
    {"Repair File(s)", "Réparer le(s) fichier(s)", "Datei(en) reparieren"},
    {"Select File(s)", "Sélectionner le(s) fichier(s)", "Datei(en) auswählen"},
    {"Source file location", "Emplacement du fichier source", "Speicherort der Quelldatei"},
    {"Progress status", "État d'avancement", "Fortschrittsstatus"},
    {"Progress indicator", "Indicateur de progression", "Fortschrittsanzeige"},
    {"Target file name", "Nom du fichier cible", "Name der Zieldatei"},
    {"Are you sure you want to stop the repair process?",
     "Voulez-vous vraiment arrêter le processus de réparation ?",
     "Möchten Sie den Reparaturvorgang wirklich beenden?"},
    {"Select location to save repaired file(s)",
     "Sélectionnez l'emplacement où enregistrer le(s) fichier(s) réparé(s)",
     "Speicherort für die reparierte(n) Datei(en) auswählen"},
    {"Please provide appropriate path for saving repaired file(s)",
     "Veuillez indiquer un chemin approprié pour enregistrer le(s) fichier(s) réparé(s)",
     "Bitte geben Sie einen geeigneten Pfad zum Speichern der reparierten Datei(en) an"},
    {"No file(s) added to repair.", "Aucun fichier ajouté à réparer.",
     "Keine Datei(en) zum Reparieren hinzugefügt."},
    {"Select file(s) to repair", "Sélectionnez le(s) fichier(s) à réparer", "Zu reparierende Datei(en) auswählen"},
    {" already exist in the list.", " existe déjà dans la liste.", " ist bereits in der Liste vorhanden."},
    {"You are selecting the file from network. It's advisable to copy the file to local computer for better saving "
     "results.",
     "Vous sélectionnez le fichier depuis le réseau. Il est conseillé de copier le fichier sur l'ordinateur local "
     "pour de meilleurs résultats d'enregistrement.",
     "Sie wählen die Datei aus dem Netzwerk aus. Es empfiehlt sich, die Datei für bessere Speicherergebnisse auf "
     "den lokalen Computer zu kopieren."},
    {"Please select file to remove.", "Veuillez sélectionner le fichier à supprimer.",
     "Bitte wählen Sie die zu entfernende Datei aus."},
    {"Are you sure you want to remove all files?", "Voulez-vous vraiment supprimer tous les fichiers ?",
     "Möchten Sie wirklich alle Dateien entfernen?"},
    {"No file to remove.", "Aucun fichier à supprimer.", "Keine Datei zum Entfernen."},
    {"Are you sure you want to stop the saving process ?",
     "Voulez-vous vraiment arrêter le processus d'enregistrement ?",
     "Möchten Sie den Speichervorgang wirklich beenden?"},
    {"Pending..", "En attente..", "Ausstehend.."},
    {"Done", "Fait", "Erledigt"},
    {"Fail", "Échouer", "Scheitern"},
    {"Are you sure you want to switch tool language?", "Voulez-vous vraiment changer la langue de l'outil ?",
     "Möchten Sie die Sprache des Programms wirklich wechseln?"},
    {"Mendarix. chm file does not exist, please reinstall software.",
     "Le fichier Mendarix. chm n'existe pas, veuillez réinstaller le logiciel.",
     "Die Datei Mendarix. chm existiert nicht, bitte installieren Sie die Software neu."},
    {"Please stop current process.", "Veuillez arrêter le processus en cours.",
     "Bitte beenden Sie den aktuellen Vorgang."},
    {"Do you want to close the software?", "Voulez-vous fermer le logiciel ?", "Möchten Sie die Software schließen?"},
    {"Status Bar", "Barre d'état", "Statusleiste"},
    {"Application Look and Feel", "Apparence de l'application", "Erscheinungsbild der Anwendung"},
    {"Blue Style", "Style bleu", "Blauer Stil"},
    {"Black Style", "Style noir", "Schwarzer Stil"},
    {"Silver Style", "Style argent", "Silberner Stil"},
    {"Aqua Style", "Style aqua", "Aqua-Stil"},
    {"Help", "Aide", "Hilfe"},
    {"Software Help", "Aide du logiciel", "Software-Hilfe"},
    {"Visit Software Homepage", "Visiter la page d'accueil du logiciel", "Homepage der Software besuchen"},
    {"About Mendarix...", "À propos de Mendarix...", "Über Mendarix..."},
    {"Cancel", "Annuler", "Abbrechen"},
    {"Windows 2000", "Windows 2000", "Windows 2000"},
    {"Office XP", "Office XP", "Office XP"},
    {"Windows XP", "Windows XP", "Windows XP"},
    {"Office 2003", "Office 2003", "Office 2003"},
    {"Visual Studio.NET 2005", "Visual Studio.NET 2005", "Visual Studio.NET 2005"},
    {"Office 2007", "Office 2007", "Office 2007"},
    {"Step 1 of 5", "Étape 1 de 5", "Schritt 1 von 5"},
    {"Step 2 of 5", "Étape 2 de 5", "Schritt 2 von 5"},
    {"Step 3 of 5", "Etape 3 de 5", "Schritt 3 von 5"},
    {"Step 4 of 5", "Étape 4 de 5", "Schritt 4 von 5"},
    {"Step 5 of 5", "Étape 5 de 5", "Schritt 5 von 5"},
    {"Exit", "Quitter", "Beenden"},
    {"File", "Fichier", "Datei"},
    {"View", "Affichage", "Ansicht"},
    {"File Size", "Taille du fichier", "Dateigröße"},
    {"Add File(s)", "Ajouter des fichiers", "Datei(en) hinzufügen"},
    {"File repair process is completed. Repaired file(s) have been saved to the following location:",
     "La réparation des fichiers est terminée. Le(s) fichier(s) réparé(s) ont été enregistrés à l'emplacement "
     "suivant :",
     "Der Dateireparaturvorgang ist abgeschlossen. Die reparierte(n) Datei(en) wurden am folgenden Speicherort "
     "gespeichert:"},
    {"Please select the location to save the repaired file(s).",
     "Veuillez sélectionner l'emplacement où enregistrer le(s) fichier(s) réparé(s).",
     "Bitte wählen Sie den Speicherort für die reparierte(n) Datei(en) aus."},
};

}  // namespace

// Keys are handed out exactly as written, with no trimming or normalizing: the leading blank of "
// already exist in the list.", the two dots of "Pending.." and the one-character ellipsis of the
// "Please wait" text are all part of the view a caller compares. Translations need not mirror the
// key's punctuation; the first row's English ends in a full stop and its French does not. Texts
// that stay the same, such as "Windows 2000", still fill all three fields. A row written with only
// two texts would compile too and leave german empty. A repeated key is not rejected here either.
std::span<const CatalogRow> CatalogRows()
{
    // The span takes its length from the array type, so a new row is included without a count to
    // update. Only a pointer and a length are returned; the array and its literals have static
    // storage, so the span and the string_views in it stay valid until the program ends, and a
    // caller may keep them. The rows are const, so threads can read them without a lock. Index 0
    // is the "repairing process" text and index 1 is "OK"; a row inserted between them would move
    // "OK" to 2, so a stored index holds only while the order does.
    return kRows;
}

}  // namespace mendarix

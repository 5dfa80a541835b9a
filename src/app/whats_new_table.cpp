// Tessaron's own release notes, newest version first, and the pictures of their icons. Items about the
// same feature in different versions share one picture. The keys are written as the menus show them.
#include "app/whats_new.h"

namespace tessaron::whats_new {

namespace {

using Rows = DotIcon::Rows;

// The pictures, seven rows of seven dots each, top row first.
const Rows kShapes{"XX.XXXX", "XX.X..X", "XX.XXXX", "XX.....", "XX.XXX.", "XX.X.X.", "XX.XXX."};
// Each picture has a name because items hold its address, not a copy, so an edit here redraws
// every item that points to it. Five items in four versions use this one, among them "Hold to
// group" in 1.5 and "Many at once" in 1.2. Keep seven rows of seven characters: iconFrom is
// declared to leave missing dots dark and to ignore extra ones, so a short row loses its right
// edge without any error.
const Rows kGroup{"XXX.XXX", "X.X.X.X", "XXX.XXX", ".......", "XXX.XXX", "X.X.X.X", "XXX.XXX"};
// "Listen to an input" in 1.5 is the one item that points here, so this picture can change without
// touching older notes.
const Rows kInput{"..XXX..", "..XXX..", "..XXX..", "X.XXX.X", ".X...X.", "..XXX..", "...X..."};
// Used by "The Library" in 1.5 and "Keep, share or erase" in 1.3. It differs from kController by a
// single dot, the middle one of the fifth row, so an edit there can make the two icons identical.
const Rows kTape{"XXXXXXX", "X.....X", "X.X.X.X", "X.....X", "X.XXX.X", "X.....X", "XXXXXXX"};
// Serves both "GIFs, stills and ProRes" in 1.5 and "Videos keep time" in 1.2, so it has to suit
// exported files as well as videos shown on the stage.
const Rows kFilm{"X.XXX.X", "XXXXXXX", "X.....X", "X.....X", "X.....X", "XXXXXXX", "X.XXX.X"};
// Stands for sound going out: speaker timing in 1.5, two items under "Songs" in 1.3 and "Listen to
// this computer" in 1.2. Sound coming from an input has kInput instead.
const Rows kSpeaker{"...X...", "..XX.X.", "XXXX..X", "XXXX..X", "XXXX..X", "..XX.X.", "...X..."};
// Shared by "Scenes on a dial" in 1.5 and "Knobs that click" in 1.2. Only the fifth dot of the
// fourth row, dark here and lit in kClock, tells the two pictures apart.
const Rows kDial{"..XXX..", ".X...X.", "X..X..X", "X..X..X", "X.....X", ".X...X.", "..XXX.."};
// Used for controller pads in 1.5 and for the app's own keys, "Milled aluminium", in 1.3. The
// blank third and sixth rows keep the blocks apart; filling them would merge the picture into one
// mass.
const Rows kPads{".XX.XX.", ".XX.XX.", ".......", ".XX.XX.", ".XX.XX.", ".......", ".XXXXX."};
// Five items point here, and they mean two kinds of card: the picture of a mini player in 1.5, and
// the effect cards in 1.4, 1.3 and 1.0.
const Rows kCard{".XXXXX.", ".X...X.", ".X.X.X.", ".X...X.", ".XXXXX.", ".X...X.", ".XXXXX."};
// Covers video export in three versions, the feature itself in 1.3 and fixes to it in 1.4 and 1.5.
const Rows kExport{"...X...", "..XXX..", ".X.X.X.", "...X...", "X..X..X", "X.....X", "XXXXXXX"};
// Marks items about listening: "Sensitivity" and "The stage froze" in 1.5, "Listening holds
// steady" in 1.4.
const Rows kWave{"...X...", "...X.X.", ".X.X.X.", ".X.X.X.", "XXXXXXX", ".X.X.X.", "...X..."};
// Both uses are in 1.4, "Live mode" and "Your controller". Keep the middle dot of the fifth row
// dark, or this becomes kTape.
const Rows kController{"XXXXXXX", "X.....X", "X.X.X.X", "X.....X", "X.X.X.X", "X.....X", "XXXXXXX"};
// Used once, by "Layers" in 1.4. "Scenes for each layer" in the same version takes kScenes, since
// its subject is the scene.
const Rows kLayers{"...X...", ".XX.XX.", "X.....X", ".XX.XX.", "X..X..X", ".XX.XX.", "...X..."};
// Used once, by "Templates" in 1.4. The lower three rows, which iconFrom is declared to show alone
// as its second frame, still hold two lit bands with a gap between them.
const Rows kTemplates{"XXX.XXX", "XXX.XXX", ".......", "XXX.XXX", "XXX.XXX", ".......", "XXX.XXX"};
// Used once, by "Every setting in one place" in 1.4; items that merely name a Settings page in
// their detail take the picture of their own feature.
const Rows kSettings{"...X...", ".XXXXX.", ".X...X.", "XX.X.XX", ".X...X.", ".XXXXX.", "...X..."};
// Shared by scene items in 1.4, 1.3 and 1.0. The last three rows form a closed box, so the frame
// made from them alone reads as a complete shape.
const Rows kScenes{"X.X.X.X", ".......", "X.X.X.X", ".......", "XXXXXXX", "X.....X", "XXXXXXX"};
// Used once, by "The track's own time" in 1.4. The extra lit dot in the fourth row is all that
// separates it from kDial.
const Rows kClock{"..XXX..", ".X...X.", "X..X..X", "X..XX.X", "X.....X", ".X...X.", "..XXX.."};
// Five items in 1.4 and 1.3 use it, for song files as well as for Spotify and other players, so it
// should not come to suggest just one of these.
const Rows kSong{"...XXXX", "...X..X", "...X..X", "...X..X", ".XXX.XX", "XXXX.XX", ".XX...."};
// Shared by the items on mini players in 1.4 and 1.3; the card made of a mini player in 1.5 uses
// kCard.
const Rows kWhatsNewTableMini{"XXXXXXX", "X.....X", "X.....X", "X..XXXX", "X..X..X", "X..XXXX", "XXXXXXX"};
// Used once, by "Pictures keep changing" in 1.4. The similar "Picture changes" in 1.3 points to
// kGroup, so an edit here leaves that item as it is.
const Rows kPicture{"XXXXXXX", "X....XX", "X.....X", "X..X..X", "X.XXX.X", "XXXXXXX", "XXXXXXX"};
// Used by "From the very top" in 1.4 and "Their keys, from here" in 1.3.
const Rows kPlay{".X.....", ".XX....", ".XXX...", ".XXXX..", ".XXX...", ".XX....", ".X....."};
// Also stands for Freeze: "Freeze sets, Blackout goes out" in 1.3 and "Hold it" in 1.0 each
// describe both keys under this one picture.
const Rows kBlackout{"XXXXXXX", "XXXXXXX", "XX...XX", "XX...XX", "XX...XX", "XXXXXXX", "XXXXXXX"};
// Covers dragging of different things: cards and points in 1.4 and 1.3, the whole window in 1.2.
const Rows kDrag{"...X...", "..XXX..", "...X...", "XXXXXXX", "...X...", "..XXX..", "...X..."};
// Shared by three items under "Stage" in 1.3 and by "Where it starts" in 1.0.
const Rows kPoints{"X.....X", ".......", "..X.X..", "...X...", "..X.X..", ".......", "X.....X"};
// Used for lighter drawing in 1.3 and also for "Look ahead" in 1.2, which is about timing.
const Rows kFast{"....XX.", "...XX..", "..XX...", ".XXXXX.", "...XX..", "..XX...", ".XX...."};
// Means a loop in the song in 1.3 and 1.0, and also the signal's way round a bypassed card in 1.3.
// The last row is blank, so the three-row frame has just two rows to show.
const Rows kLoop{".XXXXX.", "X.....X", "X.....X", "X...X.X", "X..XXXX", ".X..X..", "......."};
// Shared by the record key's item in 1.3 and "Record a video" in 1.1; exporting has kExport.
const Rows kRecord{"..XXX..", ".XXXXX.", "XXXXXXX", "XXXXXXX", "XXXXXXX", ".XXXXX.", "..XXX.."};
// Follows one feature through 1.3, 1.1 and 1.0.1. The blank sixth row separates the arrow from the
// line below it, even in the frame of the lower three rows.
const Rows kUpdate{"...X...", "...X...", ".X.X.X.", "..XXX..", "...X...", ".......", "XXXXXXX"};
// Used for the two notes about Tessaron's own icon, in 1.3 and 1.1.
const Rows kAppIcon{".XXXXX.", "X.....X", "X.X.X.X", "X..X..X", "X.X.X.X", "X.....X", ".XXXXX."};
// The first and last rows are blank on purpose of spacing, so the drawing is five rows high; it
// serves beat and tempo items in 1.2 and 1.0.
const Rows kBeat{".......", "..X....", "..X...X", "X.XX..X", "XXXXX.X", "X.XXXXX", "......."};
// Used once, by "Another display" in 1.2; the stage's own shape takes kShapes and its framing
// kFrame.
const Rows kDisplay{"XXXXXXX", "X.....X", "X.....X", "X.....X", "XXXXXXX", "...X...", "..XXX.."};
// Both uses are under "Stage" in 1.2: "Frame the picture" and "More room".
const Rows kFrame{"XX...XX", "X.....X", ".......", "...X...", ".......", "X.....X", "XX...XX"};
// Used by "Palette menu" in 1.1 and by the dither fix for light palettes in 1.4.
const Rows kPalette{"..XXX..", ".X...X.", "X.X.X.X", "X.....X", "X.X..X.", ".X..X..", "..XX..."};

}  // namespace

const std::vector<Notes>& table() {
    static const std::vector<Notes> notes{
        {"1.5",
         {{"New",
           {{"Every shape at once",
             "Reel, Post, Square and Wide in one go, made in the background while you carry on. "
             "File \u25b8 Export Video.",
             {"Ctrl+Shift+E"},
             &kShapes},
            {"Listen to an input",
             "Hear a microphone, a mixer or an audio interface instead of this computer. "
             "Settings \u25b8 Listening.",
             {},
             &kInput},
            {"Hold to group",
             "Drag a card and hold it still over another for a moment to group them.",
             {},
             &kGroup}}},
          {"Also new",
           {{"The Library",
             "Every video you've saved, as a tape in its case, to play, share or export again. "
             "File \u25b8 Library.",
             {"Ctrl+Alt+E"},
             &kTape},
            {"GIFs, stills and ProRes",
             "Export a looping GIF, a still, HEVC, ProRes, or every frame as PNGs. File \u25b8 Export Video.",
             {},
             &kFilm},
            {"Sensitivity",
             "How much the stage moves to what it hears. Settings \u25b8 Listening.",
             {},
             &kWave},
            {"Timing for each speaker",
             "Line the picture up with the beat, kept for each set of speakers or input. "
             "Settings \u25b8 Listening.",
             {},
             &kSpeaker},
            {"Scenes on a dial",
             "Crossfade between two scenes, sweep through them, or set the glide. Settings \u25b8 "
             "Controllers.",
             {},
             &kDial},
            {"Pad sets",
             "Several sets of jobs for one controller, switched from a pad with Next pad set. "
             "Settings \u25b8 Controllers.",
             {},
             &kPads},
            {"A card of your device",
             "Right-click a mini player for a card of it, Spec or Colour, to copy or save. "
             "Settings \u25b8 Mini player.",
             {},
             &kCard}}},
          {"Fixed",
           {{"Silent videos", "Exporting without the music could stall and never finish.", {}, &kExport},
            {"The stage froze",
             "When a music player changed the speakers' rate for a lossless track, listening stopped and the "
             "stage froze.",
             {},
             &kWave}}}}},
        {"1.4",
         {{"New",
           {{"Live mode",
             "Play the stage from a MIDI controller, or Tessaron's own on screen. Live, in the header.",
             {"Alt+Shift+L"},
             &kController},
            {"Layers",
             "Stack looks on top of each other, each with its own cards and blend. In the side panel.",
             {},
             &kLayers},
            {"Templates",
             "Start from a finished look, or save your own to come back to. File \u25b8 New from "
             "Template\u2026",
             {"Ctrl+Shift+N"},
             &kTemplates}}},
          {"Also new",
           {{"Every setting in one place",
             "One window for listening, video, pictures, controllers and more.",
             {"Ctrl+,"},
             &kSettings},
            {"Your controller",
             "Tessaron draws the controller you plug in, with its pads and knobs in place. "
             "Settings \u25b8 Controllers.",
             {},
             &kController},
            {"Scenes for each layer",
             "A scene keeps every layer's look and brings them back together.",
             {},
             &kScenes},
            {"The track's own time",
             "The footer counts the song's time, or the track's when you listen.",
             {},
             &kClock},
            {"One app only",
             "Tessaron listens to one player at a time and leaves the others alone.",
             {},
             &kSong},
            {"More on every card",
             "\u22ef for everything it can do, Presets to start from, Ctrl-click cards to group them.",
             {},
             &kGroup},
            {"Hold C to compare", "Hold C to see the stage without the card you're changing.", {"C"}, &kCard},
            {"Mini players of your own",
             "Make a mini player look the way you like and keep it. "
             "Settings \u25b8 Mini player.",
             {},
             &kWhatsNewTableMini}}},
          {"Fixed",
           {{"Songs on an unplugged drive",
             "A song on a drive that's gone no longer stops Tessaron at start.",
             {},
             &kSong},
            {"Pictures keep changing",
             "The automatic change of picture no longer stops after a while.",
             {},
             &kPicture},
            {"Exports match the stage",
             "A video now looks exactly like the stage it was made from.",
             {},
             &kExport},
            {"From the very top", "A song played again starts from its very first beat.", {}, &kPlay},
            {"Blackout in recordings", "A blackout now shows in the video being recorded.", {}, &kBlackout},
            {"Listening holds steady", "Listening no longer drifts when the speakers change.", {}, &kWave},
            {"Steady while you drag",
             "The stage keeps its pace while you drag a card or a point.",
             {},
             &kDrag},
            {"Spotify and music players stay closed",
             "Tessaron no longer opens a player that wasn't running when it starts.",
             {},
             &kSong},
            {"Dither on light paper", "Dither shows its dots on the light palettes too.", {}, &kPalette}}}}},
        {"1.3",
         {{"Export",
           {{"Export a video",
             "Make a video of the song with its stage, ready to share. File \u25b8 Export Video.",
             {"Ctrl+Shift+E"},
             &kExport},
            {"For a Reel, a Post, Square or Wide",
             "Pick the shape of the place the video is going.",
             {},
             &kShapes},
            {"Keep, share or erase",
             "Every video you made is kept, to share again or throw away.",
             {},
             &kTape}}},
          {"Mini player",
           {{"A small device",
             "Tessaron as a small device that floats over your other windows.",
             {"Alt+Shift+M"},
             &kWhatsNewTableMini},
            {"Four sizes",
             "From a pocket device to a desk one; switch in its menu.",
             {"Alt+Shift+V"},
             &kWhatsNewTableMini}}},
          {"Stage",
           {{"Every point",
             "Each shape's points show on the stage, to drag where you want them.",
             {},
             &kPoints},
            {"Drag while it plays", "Move points and cards without stopping the song.", {}, &kDrag},
            {"A second ring", "Some shapes gain an inner ring of points.", {}, &kPoints},
            {"Points stay put",
             "Points you've placed stay where you put them when the shape changes.",
             {},
             &kPoints},
            {"A black screen", "Send the stage to black and bring it back on the beat.", {}, &kBlackout}}},
          {"Faster",
           {{"Lighter", "The stage draws with less work, so it runs on smaller computers.", {}, &kFast},
            {"Smoother scenes", "Scenes change without a stutter.", {}, &kScenes},
            {"Rests when hidden", "The stage stops drawing while Tessaron is hidden.", {}, &kFast},
            {"Stage quality",
             "Trade sharpness for speed when the computer is busy. Settings \u25b8 Video.",
             {},
             &kFast}}},
          {"Songs",
           {{"Their real names", "Songs show their titles and artists, not their file names.", {}, &kSong},
            {"Spotify and music players",
             "Tessaron follows what Spotify or a music player is playing.",
             {},
             &kSong},
            {"Their keys, from here",
             "Listening to either, Play plays and pauses it, and Ctrl+Left Ctrl+Right skip tracks. "
             "Stop listening with Ctrl+Shift+L.",
             {"Space", "Ctrl+Left", "Ctrl+Right"},
             &kPlay},
            {"Can't hear this computer?",
             "Tessaron tells you when it can't hear and shows where to fix it.",
             {},
             &kSpeaker},
            {"Follows your speakers",
             "Switch speakers or headphones and listening follows.",
             {},
             &kSpeaker}}},
          {"Keys",
           {{"Milled aluminium", "The keys have a new, solid look.", {}, &kPads},
            {"Loop runs round", "The loop key shows the loop going round.", {}, &kLoop},
            {"Record breathes", "The record key breathes while a video is being recorded.", {}, &kRecord},
            {"Freeze sets, Blackout goes out",
             "Freeze holds the picture; Blackout goes dark until pressed "
             "again.",
             {},
             &kBlackout},
            {"Bypass shows the way round", "A bypassed card shows the signal going round it.", {}, &kLoop}}},
          {"Updates",
           {{"Off the stage",
             "\"Update available\" after the name. Click it to see what's new, then restart.",
             {},
             &kUpdate},
            {"What's New, in full",
             "These notes, for every version, any time. Tessaron \u25b8 What's New.",
             {},
             &kGroup}}},
          {"Fixed",
           {{"The icon in Stage Manager", "Tessaron's icon shows properly beside its window.", {}, &kAppIcon},
            {"Picture changes", "A picture change no longer flashes the previous picture.", {}, &kGroup},
            {"Grown cards together", "Cards grown at the same time stay in step.", {}, &kCard}}}}},
        {"1.2",
         {{"Music",
           {{"Listen to this computer",
             "The stage follows whatever this computer is playing.",
             {"Ctrl+Shift+L"},
             &kSpeaker},
            {"Nudge the beat",
             "Move the beat a little earlier or later while it plays.",
             {",", "."},
             &kBeat}}},
          {"Stage",
           {{"Another display",
             "Show the stage full screen on a second display. Settings \u25b8 Displays.",
             {},
             &kDisplay},
            {"A shape", "Give the stage the shape of the screen it's going to.", {}, &kShapes},
            {"Frame the picture", "Place and zoom the picture inside the stage.", {}, &kFrame},
            {"More room",
             "Hide the side panel and give the stage the whole window.",
             {"Alt+Shift+S"},
             &kFrame}}},
          {"Pictures",
           {{"Many at once",
             "Add a folder of pictures and let the stage go through them.",
             {"[", "]"},
             &kGroup},
            {"Videos keep time", "Videos on the stage play in time with the song.", {}, &kFilm}}},
          {"Feel",
           {{"Look ahead", "Cards react a moment before the beat lands, so they land with it.", {}, &kFast},
            {"Knobs that click", "Knobs click at their steps and their middle.", {}, &kDial},
            {"Move the window", "Drag the window by its header.", {}, &kDrag}}}}},
        {"1.1",
         {{"Record", {{"Record a video", "Record the stage as it plays.", {"Ctrl+R"}, &kRecord}}},
          {"Look",
           {{"Palette menu", "Choose the colours of the whole window from the header.", {}, &kPalette}}},
          {"Updates",
           {{"Ready when you are", "A new version waits until you choose to restart.", {}, &kUpdate},
            {"Icon in Dark Mode", "Tessaron's icon suits a dark desktop too.", {}, &kAppIcon}}}}},
        {"1.0.1",
         {{"Updates",
           {{"Stays up to date",
             "Tessaron offers new versions. Check for Updates\u2026 looks any time.",
             {},
             &kUpdate}}}}},
        {"1.0",
         {{"Music",
           {{"Five pulses",
             "The stage moves to the kick, the snare, the hats, the bass and the whole song.",
             {},
             &kBeat},
            {"The tempo", "Tessaron finds the song's tempo and keeps to it.", {}, &kBeat},
            {"Loop a stretch", "Play one part of the song over and over.", {"Ctrl+L"}, &kLoop}}},
          {"Effects",
           {{"Fifteen effects", "Cards that bend, colour and shake the picture to the music.", {}, &kCard},
            {"Grown", "Grow a card over time instead of at once.", {}, &kCard}}},
          {"Stage",
           {{"Where it starts", "Choose the point the shapes grow from.", {}, &kPoints},
            {"Eight scenes",
             "Save a look, bring it back on the beat, pin it to the song.",
             {"1\u20138", "M"},
             &kScenes},
            {"Hold it", "Freeze the picture or black it out, on a key.", {"F", "B"}, &kBlackout}}}}},
    };
    // Every call returns the same object, so callers can keep references into it while the program
    // runs, and a copied item still points to the shared picture. Nothing sorts the versions: the
    // order is the one written above, so a new version goes in front of "1.5". Sorting them as
    // plain text would not do instead, as "1.10" would come before "1.9".
    return notes;
}

}  // namespace tessaron::whats_new

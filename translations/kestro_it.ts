<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <extracomment>&quot;RTL&quot; for a language written right to left, &quot;LTR&quot; for one written left to right.</extracomment>
        <translation>LTR</translation>
    </message>
</context>
<context>
    <name>about</name>
    <message>
        <source>About Kestro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;p align=&quot;center&quot; style=&quot;margin:0px&quot;&gt;&lt;span style=&quot;font-size:x-large; font-weight:600;&quot;&gt;Kestro&lt;/span&gt;&lt;/p&gt;&lt;p align=&quot;center&quot; style=&quot;margin:0px&quot;&gt;version %1&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keeps your schedule of TV episodes in the system tray,
every air time in your own time zone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free software under the &lt;a href=&quot;https://www.gnu.org/licenses/gpl-3.0.html&quot;&gt;GNU General Public License&lt;/a&gt;,&lt;br&gt;version 3 or later (GPL-3.0-or-later).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guide data © &lt;a href=&quot;https://www.tvmaze.com/&quot;&gt;TVmaze&lt;/a&gt;, under &lt;a href=&quot;https://creativecommons.org/licenses/by-sa/4.0/&quot;&gt;CC BY-SA 4.0&lt;/a&gt;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Your subscriptions, episodes and settings are kept in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data folder</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>airTimeMenu</name>
    <message>
        <source>%1 (%2)…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Air Time of %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Air Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The air time of &quot;%1&quot; could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>announcements</name>
    <message>
        <source>%1 airs on %2 at %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 finished airing on %2 at %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>backupFile</name>
    <message>
        <source>a whole number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a list</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an object</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number above 0 or null</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number above 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number or null</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a whole number of minutes within two days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the backup&apos;s marks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an episode number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a UTC time in ISO 8601</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a country code</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is from an older Kestro; start Kestro once to bring it up to date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the store could not be read whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No such file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it could not be read (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is larger than %1 MB, more than any backup holds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not JSON (%1 at byte %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is nested too deep to be a backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a Kestro backup (its &quot;format&quot; is not &quot;kestro-backup&quot;)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is of version %1, which this Kestro does not read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds more than %2 entries</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 names an entry listed before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a name Kestro takes (empty, too long or with control characters)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is &quot;%2&quot;, a time zone Kestro does not know</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 was not imported: %2. Nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>there is no store at %1 to back up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the store at %1 cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the store at %1 could not be read: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>backupMenus</name>
    <message>
        <source>Kestro Backups (*.json)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Saved %1 and %2 to %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestro Backups (*.json);;All Files (*)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing of the backup %1 was merged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1, %2 and %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 watched mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 watched marks</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 network time zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 network time zones</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>calendarExport</name>
    <message>
        <source>Export Calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar Files (*.ics)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The calendar could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>calendarFile</name>
    <message>
        <source>Not a regular file</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>calendarWriter</name>
    <message>
        <source>The store could not be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desktopSession</name>
    <message>
        <source>X11: DISPLAY is not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X11 display &quot;%1&quot;: libxcb is not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>X11 display &quot;%1&quot;: cannot be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wayland: WAYLAND_DISPLAY is not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wayland display &quot;%1&quot;: XDG_RUNTIME_DIR is not set</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wayland display &quot;%1&quot;: libwayland-client is not installed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Wayland display &quot;%1&quot;: cannot be reached</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestro needs a graphical desktop session; tried %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>desktopTray</name>
    <message>
        <source>Hide Kestro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Kestro</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Schedule Overview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yesterday:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tomorrow:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To watch:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My Shows…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2 to watch)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 episode to watch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 episodes to watch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestro: no episode to come</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tomorrow</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestro: next episode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>emptyScheduleNote</name>
    <message>
        <source>Left out, with nothing to come: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left out, with nothing aired: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left out, without episodes: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Left out, hidden: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the names of a list</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No shows yet.
Add one with Subscriptions &gt; Add… (Ctrl+N).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No episodes in this period.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a show in the Show filter to browse it by season.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No episodes in this season.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No episodes to show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing to watch: every aired episode is marked watched.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aired episodes are hidden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unaired episodes are hidden.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watched episodes are hidden.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>episodeModel</name>
    <message>
        <source>%1 (ended)</source>
        <comment>a show that has ended</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1)</source>
        <comment>after a show&apos;s name: how many episodes to watch</comment>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n to watch</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>1 aired episode of %1 is left to watch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n aired episodes of %1 are left to watch.</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Title</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Airdate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Airtime</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>today</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>next to air</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>aired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not aired yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the words of a row&apos;s cues</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>episodeText</name>
    <message>
        <source>%1: %2</source>
        <comment>the show and number: the title</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 — %2</source>
        <comment>the episode — when and where it airs</comment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the airdate, the airtime and the network</comment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>filterBox</name>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>findBar</name>
    <message>
        <source>Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find in schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show, title, network or number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close find (Escape)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No matches</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 match</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n matches</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>guideUpdater</name>
    <message numerus="yes">
        <source>All subscriptions were updated less than %n day(s) ago.
Continue?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>All subscriptions were updated less than %n hour(s) ago.
Continue?</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>its episode list never came whole</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide kept asking us to wait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide asked us to wait %1, more than the %2 we wait for a show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide&apos;s reply was too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide&apos;s reply did not come whole within %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide stopped answering</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide answered with HTTP status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide could not be reached (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>could not be saved: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide does not know it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the guide&apos;s link leads elsewhere</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its show page could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>its episode list could not be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the store refused it</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>kestro</name>
    <message>
        <source>Restore Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>More of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Kestro could not write the calendar file %1 (%2).

The file keeps what it held before; Kestro writes it again at the next change.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;Calendar…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export &amp;Backup…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import Backu&amp;p…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Time Zones</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Preferences…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My &amp;Shows…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Import…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Export…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Update Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust Air &amp;Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1

Kestro will run, but nothing you do will be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup could not be put back. %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup %1 is back in place as %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> What was there before is kept as %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The show could not be updated</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The window&apos;s layout could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be added</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The preferences could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark Watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is nothing to update: no show is subscribed yet.
Add one with Subscriptions &gt; Add… (Ctrl+N).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>layoutFilter</name>
    <message>
        <source>Network:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date range from</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date range to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows every network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows every show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Range:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Usage: kestro [-quiet]
       kestro --export-backup FILE
       kestro -h | --help | --version
Keeps a schedule of TV episodes in the system tray.

  -quiet               start with only the tray icon
  --export-backup FILE write the subscriptions, chosen zones and watched marks
                       to FILE as File &gt; Export Backup does, and end; works
                       while Kestro runs
  -h, --help           print this help and end
  --version            print the version and end

Guides come from TVmaze (or the guide site, chosen in Preferences). Only the
first three arguments are looked at. The store is ~/.kestro/kestro.db, with a
copy from the last start in ~/.kestro/kestro.db.bak; ~/.kestro/kestro.ics is
a calendar of the schedule. The keys and the environment variables that
replace the guide addresses are in kestro(1).
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kestro: --export-backup needs the FILE to write
</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>kestro: no backup was written: %1
</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>myShows</name>
    <message>
        <source>My Shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S&amp;tatus:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find a show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows listed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>My shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Posters and show data &amp;copy; &lt;a href=&quot;https://www.tvmaze.com/&quot;&gt;TVmaze&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Posters and show data from TVmaze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Running</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Other</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in &amp;Schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adjust &amp;Air Time…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time &amp;Zone…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Update Now</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open TVmaze &amp;Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove…</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n shows</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>myShowsModel</name>
    <message>
        <source>Not fetched yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No poster of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poster of %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No dated episode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No air-time offset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Air time moved by %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zone not known</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last: %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next episode %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last episode %1 %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%1 of %n aired episodes watched</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>Poster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Network</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next or last episode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Air-time offset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>myTextBrowser</name>
    <message>
        <source>Episode summary</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>navigationBar</name>
    <message>
        <source>Navigation Mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Day&lt;/b&gt;&lt;p&gt;Browse episodes by day.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Week&lt;/b&gt;&lt;p&gt;Browse episodes by week.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Month&lt;/b&gt;&lt;p&gt;Browse episodes by month.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Season</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Season&lt;/b&gt;&lt;p&gt;Browse episodes by TV season.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;All&lt;/b&gt;&lt;p&gt;Browse all episodes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aired/Unaired:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Aired/Unaired&lt;/b&gt;&lt;p&gt;Browse the specified number of aired and unaired episodes for each TV show.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aired episodes per show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unaired episodes per show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Up Next&lt;/b&gt;&lt;p&gt;Browse the oldest aired episode not yet watched of each TV show, with how many aired episodes of the show are left to watch.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide Aired/Unaired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide aired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide unaired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Navigation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Filter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Week</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Month</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Season</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aired/&amp;Unaired</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Up N&amp;ext</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Previous</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Next</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Reset</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;b&gt;Season&lt;/b&gt;&lt;p&gt;Browse episodes by TV season.&lt;p&gt;Choose a show in the Show filter first.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>offsetedit</name>
    <message>
        <source>Adjust Air Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Hours:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Minutes:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Later or earlier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>later</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>earlier</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>An air time moves by at most 2 days either way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move the air times of &apos;%1&apos; by:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>preferences</name>
    <message>
        <source>Preferences</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subscription Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update &amp;automatically every</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Days between updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Guide</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>T&amp;Vmaze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Guide site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Episode Notifications</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Notify me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minutes before or after an episode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>m&amp;inutes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Before</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Aft&amp;er</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an episode airs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Startup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start on &amp;login</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Minimize to tray on start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Keep a calendar file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Calendar file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date/Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First day of the week:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Sunday</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Monda&amp;y</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Time format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time format</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom &amp;format:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;a href=&quot;https://doc.qt.io/qt-6/qtime.html#fromString&quot;&gt;Format Help&lt;/a&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lang&amp;uage:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Applies at the next start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System language (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>24-hour (13:45)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>12-hour (1:45 PM)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Custom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Restore Defaults</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>requestPacer</name>
    <message>
        <source>1 second</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>%n seconds</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n minutes</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n hours</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n days</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
<context>
    <name>rowMenu</name>
    <message>
        <source>Mark U&amp;nwatched	Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark &amp;Watched	Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark Watched &amp;Up to Here</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark &amp;Season Watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show Only %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Time Zone of %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove %1…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; and the episodes before it could not be marked watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; and the episodes before it could not be marked unwatched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The season of &quot;%1&quot; could not be marked watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The season of &quot;%1&quot; could not be marked unwatched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be marked watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be marked unwatched</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>scheduleRows</name>
    <message>
        <source>&lt;b&gt;Disclaimer:&lt;/b&gt; Kestro and/or its authors do not provide, own the rights to, accept responsibility or liability for any content you choose to use or display within this software unless otherwise stated. Kestro&apos;s functionality is limited to retrieving and presenting HTML web pages from the World Wide Web at your request. To use this software, you must accept responsibility for ensuring you are permitted to access the web servers you both instruct and use Kestro to interact with and accept liability for any consequences of failing to do so.&lt;/b&gt;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No summary available.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>storeBackup</name>
    <message>
        <source>The database is not open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The older copy could not be kept as %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy could not be put in place.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>storeMessages</name>
    <message>
        <source>

A copy of the database from an earlier start is kept at %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a file of that name is in the way.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the home folder %1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the home folder %1 is not writable.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the system refused.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore Backup was cut short before its copy %1 took the place of the database %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 is missing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Choose Restore Backup to finish putting back the copy %1 from an earlier start; what is at %2 now is kept beside it under a name ending in &quot;.damaged-&quot; and the time. Or exit Kestro and remove %3 to go on with %2 as it is.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Kestro keeps a copy of it from an earlier start at %1. Choose Restore Backup to put that copy in its place. To begin with an empty store instead, exit Kestro, move %1 aside and start Kestro again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is a folder, not a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a plain file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is not a database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it is damaged (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 could not be used: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Kestro keeps a copy of it from an earlier start at %1. Choose Restore Backup to put that copy back; what is at %2 now is kept beside it under a name ending in &quot;.damaged-&quot; and the time. Or exit Kestro, move %2 aside and copy %1 in its place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

There is no backup copy to go back to. Exit Kestro, move %1 aside (or remove it) and start Kestro again to begin with an empty store.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 is read-only, so the database %2 cannot be changed. Make the folder writable for your user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the folder %1 is read-only, so the database %2 cannot be changed. Make the folder writable for your user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 is read-only. Make the file writable for your user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database %1 is read-only. Make the file writable for your user.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk that holds the database %1 is full. Free some space there and start Kestro again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 is locked by another program. Close that program and start Kestro again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 could not be used: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database is busy. Something else is writing to %1; try again in a moment.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database is full: the disk that holds %1 has no room left. Free some space there and try again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database %1 could not be opened.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database %1 refused it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the database %1 refused it (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The folder %1 could not be created: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 could not be opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no backup copy at %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be moved aside to %2: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The copy %1 could not be put in place as %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the check gave no answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The database %1 is damaged: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (and %1 more)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Kestro keeps a copy of the last database it could read through at %1. To go back to it, exit Kestro and copy that file over %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

There is no backup copy yet; copy %1 somewhere safe before Kestro changes it further.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>subUpdater</name>
    <message>
        <source>Updating Subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updating &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Connecting (please be patient)...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Updated &apos;%1&apos; (%2/%3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not updated:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&apos;%1&apos;: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The guide asked us to wait %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The guide asked us to wait %1 (&apos;%2&apos;).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Complete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Incomplete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was updated.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>subadd</name>
    <message>
        <source>Add Subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show name to search for</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shows found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page of the chosen show</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the answer was too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the answer did not come whole within %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer within %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>it answered with HTTP status %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No show found for &apos;%1&apos;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 show found</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>The first %n shows found</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%n shows found</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
    <message>
        <source>The guide site</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 could not be reached: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>subscriptionMenus</name>
    <message>
        <source>Export Subscriptions File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Text Files (*.txt)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The subscriptions could not be written to %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Import (merge) Subscriptions File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a text file; no subscription was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No subscription was added: there was no room to keep the names of %1 (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add %1 subscriptions?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new subscriptions could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No subscription was added.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Added %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped %1 that held no show name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear Subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove &lt;u&gt;All&lt;/u&gt; subscriptions?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The subscriptions could not be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove &quot;%1&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; could not be removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No country</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Edit Time Zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The time zone of &quot;%1&quot; could not be saved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 lines</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>summaryPoster</name>
    <message>
        <source>Poster from TVmaze</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No poster</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Poster of %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>treeViewEpisodes</name>
    <message>
        <source>Episode schedule</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Sort Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Column Order</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reset Column Sizes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>tzedit</name>
    <message>
        <source>Edit Time Zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please select the time zone for &apos;%1&apos; (%2):</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>updateDialogs</name>
    <message>
        <source>Kestro could not save the guide it fetched to %1 (%2).

The shows keep the episodes stored before and will be fetched again at the next update.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

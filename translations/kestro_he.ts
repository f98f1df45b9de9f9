<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="he">
<context>
    <name>QGuiApplication</name>
    <message>
        <source>QT_LAYOUT_DIRECTION</source>
        <extracomment>&quot;RTL&quot; for a language written right to left, &quot;LTR&quot; for one written left to right.</extracomment>
        <translation>RTL</translation>
    </message>
</context>
<context>
    <name>QWidget</name>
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
        <source>subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>watched mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>watched marks</source>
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
        <source>network time zone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>network time zones</source>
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
        <source>%1 of %2 shows</source>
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
        <source>Next: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last: </source>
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
        <source>Next episode </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last episode </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2 aired episodes watched</source>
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
        <source>hh:mm</source>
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
        <source>subscription</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>subscriptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skipped %1 that held no show name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>lines</source>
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
    <name>tzedit</name>
    <message>
        <source>Edit Time Zone</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

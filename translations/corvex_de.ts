<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Unzip engine %1.%2.%3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unzip engine not available: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lists, tests and extracts the members of ZIP archives.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The ZIP archive to open.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Only one archive can be opened at a time.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>

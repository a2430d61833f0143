#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""Checks the winget and Scoop manifests of the release that
tests/reproducible.py made and left in DIR, and follows each as its tool
does, under wine.

    tests/reproducible.py --keep DIR && tests/manifest_test.py DIR
    tests/manifest_test.py --release FOLDER --release-url URL

or side by side: it waits for the release. Every field must keep the rules
that winget's manifest schema and Scoop's manifest format document, and a
table of manifests each broken in one way must be refused by those rules.
The release folder is served on 127.0.0.1, on a port of its own, at the
release URL's place: each URL must be under the release URL (read from the
provenance), which the test's address takes the place of. For winget, each
installer is fetched from its InstallerUrl and held against its
InstallerSha256, run with its Silent and Custom switches (and for the
current user, its InstallLocation, into a folder with a space in it),
its status read through InstallerSuccessCodes and ExpectedReturnCodes; the
registration is looked for as winget looks for it, by the ProductCode key
in HKLM's two views and HKCU, which must be in the scope's hive alone with
the AppsAndFeaturesEntries' name, version and publisher; greet must run from
there; setup run again must succeed, as winget's upgrade runs it; setup run
while greet runs, with a switch it does not take, and for the current
user with an InstallLocation that cannot take greet (a relative folder,
the registration left as it was), must give the responses the manifest
says, and on a user PATH that setup cannot change,
success; and the registration's QuietUninstallString must remove it. For Scoop, each zip is fetched, held against its hash,
unpacked as Scoop unpacks it (extract_dir) and its bin run under wine;
checkver must find this version in the release folder, and autoupdate
with $version set to it must give this manifest's URLs, folders and
hashes. Needs wine (and wine32 for the 32-bit installer and zip).
"""

import argparse
import datetime
import glob
import hashlib
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import urllib.error
import urllib.request
import zipfile
from concurrent.futures import ThreadPoolExecutor

from shared import envelope, report, wait_for
from wine import UNINSTALL, USER_ENVIRONMENT, Wine

WINGET = "winget"
WINGET_ID = "Greet.Greet"
SCOOP = os.path.join("scoop", "greet.json")
OLDEST_SCHEMA = (1, 6, 0)

# The rules of winget's manifest schema, as its documentation gives them.
IDENTIFIER = r'[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}'
VERSION = r'[^\\/:*?"<>|\x01-\x1f]{1,128}'
LOCALE = r"([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*"
URL = r"[Hh][Tt][Tt][Pp][Ss]?://.+"
SHA256 = r"[A-Fa-f0-9]{64}"
ARCHITECTURES = {"x86", "x64", "arm", "arm64", "neutral"}
INSTALLER_TYPES = {"msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn",
                   "pwa", "portable", "font"}
SCOPES = {"user", "machine"}
INSTALL_MODES = {"interactive", "silent", "silentWithProgress"}
UPGRADE_BEHAVIORS = {"install", "uninstallPrevious", "deny"}
RESPONSES = {"packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
             "missingDependency", "diskFull", "insufficientMemory", "invalidParameter",
             "noNetwork", "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall",
             "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
             "blockedByPolicy", "systemNotSupported", "custom"}
# winget finishes with these as done, once Windows restarts.
RESTART = {"rebootRequiredToFinish", "rebootInitiated"}
SWITCHES = {"Silent", "SilentWithProgress", "Interactive", "InstallLocation", "Log", "Upgrade",
            "Custom", "Repair"}
ENTRY_KEYS = {"DisplayName", "DisplayVersion", "Publisher", "ProductCode", "UpgradeCode",
              "InstallerType"}
# The installer fields that greet's manifest may use, at the top or in an installer.
SHARED_KEYS = {"InstallerLocale", "Platform", "MinimumOSVersion", "InstallerType", "Scope",
               "InstallModes", "InstallerSwitches", "UpgradeBehavior", "Commands",
               "InstallerSuccessCodes", "ExpectedReturnCodes", "ProductCode",
               "AppsAndFeaturesEntries", "ElevationRequirement", "ReleaseDate"}
COMMON = {"PackageIdentifier", "PackageVersion", "ManifestType", "ManifestVersion"}
KEYS = {"version": COMMON | {"DefaultLocale"},
        "installer": COMMON | SHARED_KEYS | {"Installers"},
        "defaultLocale": COMMON | {"PackageLocale", "Publisher", "PublisherUrl", "Author",
                                   "PackageName", "PackageUrl", "License", "LicenseUrl",
                                   "Copyright", "CopyrightUrl", "ShortDescription",
                                   "Description", "Moniker", "Tags", "ReleaseNotes",
                                   "ReleaseNotesUrl", "InstallationNotes"}}
REQUIRED = {"version": COMMON | {"DefaultLocale"},
            "installer": COMMON | {"Installers"},
            "defaultLocale": COMMON | {"PackageLocale", "Publisher", "PackageName", "License",
                                       "ShortDescription"}}
# Their lengths, at least and at most.
LENGTHS = {"Publisher": (2, 256), "PackageName": (2, 256), "License": (3, 512),
           "Copyright": (3, 512), "ShortDescription": (3, 256), "Description": (3, 10000),
           "Moniker": (1, 40), "ProductCode": (1, 255), "DisplayName": (1, 256),
           "DisplayVersion": (1, 128), "Silent": (1, 512), "SilentWithProgress": (1, 512),
           "Custom": (1, 2048), "InstallLocation": (1, 2048)}
# A return code: a 32-bit value, as signed or unsigned, and never 0,
# which is success itself.
LOWEST, HIGHEST = -2147483648, 4294967295

# Scoop's manifest: the fields it reads, and what its autoupdate
# substitutes for the hash's URL.
SCOOP_KEYS = {"version", "description", "homepage", "license", "notes", "depends", "suggest",
              "url", "hash", "architecture", "extract_dir", "extract_to", "bin", "shortcuts",
              "persist", "env_add_path", "env_set", "checkver", "autoupdate", "innosetup",
              "installer", "uninstaller", "pre_install", "post_install", "psmodule"}
SCOOP_ARCHITECTURES = {"64bit", "32bit", "arm64"}
SCOOP_HASH = r"([a-fA-F0-9]{64}|sha256:[a-fA-F0-9]{64})"


def yaml(text):
    """The block YAML the release step writes: mappings, and sequences of
    mappings or of scalars; a scalar double-quoted as JSON quotes, an
    integer, or a plain word. Anything else is refused, a plain word that
    YAML would read as a number among them."""
    lines = []
    for n, raw in enumerate(text.split("\n"), 1):
        if "\t" in raw or "\r" in raw:
            raise ValueError(f"line {n}: a tab or a carriage return")
        if raw.strip() and not raw.lstrip().startswith("#"):
            lines.append([len(raw) - len(raw.lstrip(" ")), raw.strip(), n])
    value, i = node(lines, 0)
    if i != len(lines):
        raise ValueError(f"line {lines[i][2]}: not where its indent puts it")
    return value


def node(lines, i):
    if lines[i][1].startswith("- "):
        return sequence(lines, i, lines[i][0])
    return mapping(lines, i, lines[i][0])


def mapping(lines, i, indent):
    out = {}
    while i < len(lines) and lines[i][0] == indent and not lines[i][1].startswith("- "):
        key, colon, rest = lines[i][1].partition(":")
        if not colon or not re.fullmatch(r"[A-Za-z]\w*", key) or (rest and rest[0] != " "):
            raise ValueError(f"line {lines[i][2]}: not a key and its value")
        if key in out:
            raise ValueError(f"line {lines[i][2]}: {key} given twice")
        i += 1
        if rest.strip():
            out[key] = scalar(rest.strip(), lines[i - 1][2])
        elif i < len(lines) and (lines[i][0] > indent or
                                 (lines[i][0] == indent and lines[i][1].startswith("- "))):
            out[key], i = node(lines, i)
        else:
            raise ValueError(f"line {lines[i - 1][2]}: {key} has no value")
    return out, i


def sequence(lines, i, indent):
    out = []
    while i < len(lines) and lines[i][0] == indent and lines[i][1].startswith("- "):
        item = lines[i][1][2:]
        if re.match(r"[A-Za-z]\w*:( |$)", item):
            lines[i] = [indent + 2, item, lines[i][2]]
            value, i = mapping(lines, i, indent + 2)
        else:
            value, i = scalar(item, lines[i][2]), i + 1
        out.append(value)
    return out, i


def scalar(text, n):
    if text.startswith('"'):
        try:
            value, end = json.JSONDecoder().raw_decode(text)
        except ValueError:
            value, end = None, 0
        if end != len(text) or not isinstance(value, str):
            raise ValueError(f"line {n}: {text} is not one quoted string")
        return value
    if re.fullmatch(r"-?[0-9]+", text):
        return int(text)
    if re.fullmatch(r"[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?", text) or \
            not re.fullmatch(r"[A-Za-z0-9][\w.\-]*", text) or text in ("true", "false", "null"):
        raise ValueError(f"line {n}: {text!r} is not a plain word YAML reads as text")
    return text


def string_rules(field, value, where):
    if not isinstance(value, str):
        return [f"{where}{field} is {value!r}, not text"]
    low, high = LENGTHS.get(field, (1, 10000))
    return [] if low <= len(value) <= high else \
        [f"{where}{field} is {len(value)} characters, not {low} to {high}"]


def code_rules(code, what):
    if not isinstance(code, int) or isinstance(code, bool) or code == 0 or \
            not LOWEST <= code <= HIGHEST:
        return [f"{what} {code!r} is not a non-zero 32-bit return code"]
    return []


def installer_rules(fields, where):
    """What an installer's fields, or the top's that installers inherit, break."""
    problems = []
    for field, value in fields.items():
        if field in ("InstallerType",) and value not in INSTALLER_TYPES:
            problems.append(f"{where}InstallerType {value!r} is none of {sorted(INSTALLER_TYPES)}")
        elif field == "Scope" and value not in SCOPES:
            problems.append(f"{where}Scope {value!r} is not user or machine")
        elif field == "UpgradeBehavior" and value not in UPGRADE_BEHAVIORS:
            problems.append(f"{where}UpgradeBehavior {value!r} is none of {sorted(UPGRADE_BEHAVIORS)}")
        elif field == "InstallModes":
            if not isinstance(value, list) or set(value) - INSTALL_MODES or \
                    len(set(value)) != len(value):
                problems.append(f"{where}InstallModes {value!r}")
        elif field == "InstallerSwitches":
            if not isinstance(value, dict) or set(value) - SWITCHES:
                problems.append(f"{where}InstallerSwitches {value!r}")
                continue
            for name, switch in value.items():
                problems += string_rules(name, switch, where)
            if "<INSTALLPATH>" not in value.get("InstallLocation", "<INSTALLPATH>"):
                problems.append(f"{where}InstallLocation has no <INSTALLPATH>")
        elif field == "InstallerSuccessCodes":
            if not isinstance(value, list) or not 1 <= len(value) <= 16 or \
                    len(set(map(str, value))) != len(value):
                problems.append(f"{where}InstallerSuccessCodes {value!r}")
                continue
            for code in value:
                problems += code_rules(code, f"{where}InstallerSuccessCodes'")
        elif field == "ExpectedReturnCodes":
            if not isinstance(value, list) or not 1 <= len(value) <= 128:
                problems.append(f"{where}ExpectedReturnCodes {value!r}")
                continue
            for entry in value:
                if not isinstance(entry, dict) or \
                        set(entry) - {"InstallerReturnCode", "ReturnResponse", "ReturnResponseUrl"}:
                    problems.append(f"{where}ExpectedReturnCodes holds {entry!r}")
                    continue
                problems += code_rules(entry.get("InstallerReturnCode"),
                                       f"{where}ExpectedReturnCodes'")
                if entry.get("ReturnResponse") not in RESPONSES:
                    problems.append(f"{where}ReturnResponse {entry.get('ReturnResponse')!r} is "
                                    f"none of winget's")
            codes = [e.get("InstallerReturnCode") for e in value if isinstance(e, dict)]
            if len(set(map(str, codes))) != len(codes):
                problems.append(f"{where}ExpectedReturnCodes gives a code twice: {codes}")
        elif field == "ProductCode":
            problems += string_rules(field, value, where)
        elif field == "AppsAndFeaturesEntries":
            if not isinstance(value, list) or not 1 <= len(value) <= 128:
                problems.append(f"{where}AppsAndFeaturesEntries {value!r}")
                continue
            for entry in value:
                if not isinstance(entry, dict) or not entry or set(entry) - ENTRY_KEYS:
                    problems.append(f"{where}AppsAndFeaturesEntries holds {entry!r}")
                    continue
                for name, text in entry.items():
                    problems += string_rules(name, text, f"{where}AppsAndFeaturesEntries' ")
        elif field == "ReleaseDate":
            try:
                datetime.date.fromisoformat(value)
            except (TypeError, ValueError):
                problems.append(f"{where}ReleaseDate {value!r} is not YYYY-MM-DD")
    return problems


def winget_rules(manifests):
    """What the three files of a multi-file manifest, {ManifestType: its
    fields}, break of the schema's documented rules."""
    problems = []
    for kind in KEYS:
        fields = manifests.get(kind)
        if not isinstance(fields, dict):
            problems.append(f"no {kind} manifest")
            continue
        where = f"{kind}: "
        problems += [f"{where}no {f}" for f in sorted(REQUIRED[kind] - set(fields))]
        problems += [f"{where}{f} is no field of a {kind} manifest"
                     for f in sorted(set(fields) - KEYS[kind])]
        if fields.get("ManifestType") != kind:
            problems.append(f"{where}ManifestType is {fields.get('ManifestType')!r}")
        schema = str(fields.get("ManifestVersion"))
        m = re.fullmatch(r"(0|[1-9][0-9]{0,4})\.(0|[1-9][0-9]{0,4})\.(0|[1-9][0-9]{0,4})", schema)
        if not m or tuple(map(int, m.groups())) < OLDEST_SCHEMA:
            problems.append(f"{where}ManifestVersion {schema!r} is not 1.6.0 or later")
        if not re.fullmatch(IDENTIFIER, str(fields.get("PackageIdentifier"))) or \
                len(str(fields.get("PackageIdentifier"))) > 128:
            problems.append(f"{where}PackageIdentifier {fields.get('PackageIdentifier')!r}")
        if not isinstance(fields.get("PackageVersion"), str) or \
                not re.fullmatch(VERSION, fields["PackageVersion"]):
            problems.append(f"{where}PackageVersion {fields.get('PackageVersion')!r}")
        for locale in ("DefaultLocale", "PackageLocale"):
            if locale in fields and not re.fullmatch(LOCALE, str(fields[locale])):
                problems.append(f"{where}{locale} {fields[locale]!r}")
        for field in ("Publisher", "PackageName", "License", "Copyright", "ShortDescription",
                      "Description", "Moniker"):
            if field in fields:
                problems += string_rules(field, fields[field], where)
        if "Moniker" in fields and re.search(r"\s", str(fields["Moniker"])):
            problems.append(f"{where}Moniker {fields['Moniker']!r} holds a space")
    if problems:
        return problems
    for field in ("PackageIdentifier", "PackageVersion", "ManifestVersion"):
        if len({str(m[field]) for m in manifests.values()}) != 1:
            problems.append(f"the three files differ in {field}")
    if manifests["version"]["DefaultLocale"] != manifests["defaultLocale"]["PackageLocale"]:
        problems.append("DefaultLocale is not the defaultLocale file's PackageLocale")

    top = manifests["installer"]
    problems += installer_rules({k: v for k, v in top.items() if k in SHARED_KEYS}, "installer: ")
    installers = top["Installers"]
    if not isinstance(installers, list) or not 1 <= len(installers) <= 1024:
        return problems + [f"installer: Installers {installers!r}"]
    seen = set()
    for n, installer in enumerate(installers):
        where = f"installer {n}: "
        if not isinstance(installer, dict):
            problems.append(f"{where}{installer!r}")
            continue
        fields = {**{k: v for k, v in top.items() if k in SHARED_KEYS}, **installer}
        problems += [f"{where}no {f}" for f in ("Architecture", "InstallerType", "InstallerUrl",
                                                 "InstallerSha256") if f not in fields]
        problems += [f"{where}{f} is no field of an installer" for f in
                     sorted(set(installer) - SHARED_KEYS -
                            {"Architecture", "InstallerUrl", "InstallerSha256"})]
        if fields.get("Architecture") not in ARCHITECTURES:
            problems.append(f"{where}Architecture {fields.get('Architecture')!r}")
        if not re.fullmatch(URL, str(fields.get("InstallerUrl"))) or \
                len(str(fields.get("InstallerUrl"))) > 2048:
            problems.append(f"{where}InstallerUrl {fields.get('InstallerUrl')!r} is no URL")
        if not re.fullmatch(SHA256, str(fields.get("InstallerSha256"))):
            problems.append(f"{where}InstallerSha256 {fields.get('InstallerSha256')!r} is not "
                            f"64 hex digits")
        problems += installer_rules(installer, where)
        # winget picks an installer by these: two alike could not be told apart.
        which = tuple(str(fields.get(f)) for f in ("Architecture", "Scope", "InstallerType",
                                                   "InstallerLocale"))
        if which in seen:
            problems.append(f"{where}a second installer for {which}")
        seen.add(which)
        successes = set(map(str, fields.get("InstallerSuccessCodes", [])))
        expected = {str(e.get("InstallerReturnCode")) for e in fields.get("ExpectedReturnCodes", [])
                    if isinstance(e, dict)}
        if successes & expected:
            problems.append(f"{where}{sorted(successes & expected)} both a success and not")
    return problems


def scoop_rules(manifest):
    """What Scoop's manifest breaks of the fields its documentation gives."""
    if not isinstance(manifest, dict):
        return ["the Scoop manifest is not an object"]
    problems = [f"{f} is no field of a Scoop manifest" for f in sorted(set(manifest) - SCOOP_KEYS)]
    for field in ("version", "description", "license"):
        if not isinstance(manifest.get(field), str) or not manifest.get(field):
            problems.append(f"no {field}")
    if not re.fullmatch(r"[\w.\-+]+", str(manifest.get("version"))):
        problems.append(f"version {manifest.get('version')!r} is not Scoop's form")
    architectures = manifest.get("architecture")
    if not isinstance(architectures, dict) or not architectures or \
            set(architectures) - SCOOP_ARCHITECTURES:
        return problems + [f"architecture {architectures!r}"]
    for arch, fields in architectures.items():
        if not isinstance(fields, dict) or set(fields) - {"url", "hash", "extract_dir", "bin"}:
            problems.append(f"{arch}: {fields!r}")
            continue
        if not re.fullmatch(r"(https?|ftp)://\S+", str(fields.get("url"))):
            problems.append(f"{arch}: url {fields.get('url')!r} is no URL")
        if not re.fullmatch(SCOOP_HASH, str(fields.get("hash"))):
            problems.append(f"{arch}: hash {fields.get('hash')!r} is not a SHA-256")
        if not isinstance(fields.get("extract_dir", ""), str):
            problems.append(f"{arch}: extract_dir {fields.get('extract_dir')!r}")
    if not isinstance(manifest.get("bin"), str) or not manifest["bin"]:
        problems.append(f"bin {manifest.get('bin')!r}")
    checkver = manifest.get("checkver")
    if not isinstance(checkver, dict) or not re.fullmatch(r"https?://\S+", str(checkver.get("url"))) \
            or not isinstance(checkver.get("regex"), str):
        problems.append(f"checkver {checkver!r} has no url and regex")
    update = (manifest.get("autoupdate") or {}).get("architecture")
    if not isinstance(update, dict) or set(update) != set(architectures):
        problems.append(f"autoupdate's architectures are not the manifest's: {update!r}")
    else:
        for arch, fields in update.items():
            if "$version" not in str(fields.get("url")):
                problems.append(f"autoupdate {arch}: url {fields.get('url')!r} has no $version")
            hash_ = fields.get("hash")
            if not isinstance(hash_, dict) or not isinstance(hash_.get("url"), str):
                problems.append(f"autoupdate {arch}: hash {hash_!r} says not where to find it")
    return problems


def broken(winget, scoop):
    """Manifests each broken in one way, as a slip in the release step would
    break them: (what, winget's, Scoop's). The rules must refuse each."""
    def changed(kind, path, value):
        copy = json.loads(json.dumps(winget))
        target = copy[kind]
        for step in path[:-1]:
            target = target[step]
        if value is None:
            del target[path[-1]]
        else:
            target[path[-1]] = value
        return copy

    def changed_scoop(path, value):
        copy = json.loads(json.dumps(scoop))
        target = copy
        for step in path[:-1]:
            target = target[step]
        target[path[-1]] = value
        return copy

    return [
        ("an identifier of one part", changed("version", ["PackageIdentifier"], "Greet"), scoop),
        ("an identifier with a space", changed("installer", ["PackageIdentifier"], "Greet.Gr eet"),
         scoop),
        ("a version of a float", changed("defaultLocale", ["PackageVersion"], 1.0), scoop),
        ("a version with a slash", changed("installer", ["PackageVersion"], "1.0/0"), scoop),
        ("a schema before 1.6", changed("version", ["ManifestVersion"], "1.5.0"), scoop),
        ("no License", changed("defaultLocale", ["License"], None), scoop),
        ("no InstallerSha256", changed("installer", ["Installers", 0, "InstallerSha256"], None),
         scoop),
        ("a hash of 63 digits", changed("installer", ["Installers", 1, "InstallerSha256"], "A" * 63),
         scoop),
        ("a URL with no scheme", changed("installer", ["Installers", 0, "InstallerUrl"],
                                         "127.0.0.1/greet-setup.exe"), scoop),
        ("a Scope of its own", changed("installer", ["Installers", 0, "Scope"], "system"), scoop),
        ("an InstallerType of its own", changed("installer", ["InstallerType"], "nsis"), scoop),
        ("an architecture of its own", changed("installer", ["Installers", 0, "Architecture"],
                                               "amd64"), scoop),
        ("0 as a success", changed("installer", ["InstallerSuccessCodes"], [0]), scoop),
        ("a response of its own", changed("installer", ["ExpectedReturnCodes", 0, "ReturnResponse"],
                                          "inUse"), scoop),
        ("a code past 32 bits", changed("installer", ["ExpectedReturnCodes", 0,
                                                      "InstallerReturnCode"], 2 ** 32), scoop),
        ("two installers alike", changed("installer", ["Installers", 1, "Scope"],
                                         winget["installer"]["Installers"][0].get("Scope")), scoop),
        ("a field winget has not", changed("installer", ["Installers", 0, "Switches"], {}), scoop),
        ("no <INSTALLPATH>", changed("installer", ["Installers", 0, "InstallerSwitches",
                                                   "InstallLocation"], "/D="), scoop),
        ("Scoop without a version", winget, changed_scoop(["version"], "")),
        ("Scoop's hash of 63 digits", winget, changed_scoop(["architecture", "64bit", "hash"],
                                                            "a" * 63)),
        ("Scoop's architecture of its own", winget, changed_scoop(["architecture"], {"x64": {}})),
        ("autoupdate with no $version", winget,
         changed_scoop(["autoupdate", "architecture", "64bit", "url"],
                       scoop["architecture"]["64bit"]["url"])),
    ]


class Site:
    """The release folder served on 127.0.0.1, on a port of its own, at the
    place of the release URL that the manifests name."""

    def __init__(self, folder, release_url):
        class Quiet(http.server.SimpleHTTPRequestHandler):
            def __init__(self, *args, **kw):
                super().__init__(*args, directory=folder, **kw)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Quiet)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.base = f"http://127.0.0.1:{self.server.server_address[1]}"
        self.release_url = release_url.rstrip("/")

    def fetch(self, url):
        """The bytes at URL, which must be under the release URL."""
        if not url.startswith(self.release_url + "/"):
            raise LookupError(f"{url} is not under the release URL {self.release_url}")
        try:
            with urllib.request.urlopen(self.base + url[len(self.release_url):], timeout=60) as r:
                return r.read()
        except urllib.error.HTTPError as e:
            raise LookupError(f"{url}: {e.code} {e.reason}") from None

    def close(self):
        self.server.shutdown()


def outcome(installer, status):
    """What winget makes of setup's exit status, by the manifest: "ok",
    "ok, restart", or the response it reports."""
    if status == 0 or status in installer.get("InstallerSuccessCodes", []):
        return "ok"
    for entry in installer.get("ExpectedReturnCodes", []):
        if entry["InstallerReturnCode"] == status:
            response = entry["ReturnResponse"]
            return "ok, restart" if response in RESTART else response
    return f"failed with {status}"


def registrations(wine, code):
    """{where: values} of every Uninstall key named CODE, looked for as
    winget looks: in HKLM's 64- and 32-bit views, and in HKCU."""
    found = {}
    for root, bits in (("HKLM", 64), ("HKLM", 32), ("HKCU", 64)):
        values = wine.values(rf"{root}\{UNINSTALL}\{code}", bits)
        if values is not None:
            found[f"{root}/{bits}"] = values
    return found


def greet_runs(wine, exe, bits):
    """greet at EXE, run by wine as a shim runs it, says hello, echoes a word, gives an address of its
    width and exits with that line's length. Tried again on an empty
    output, as a loaded machine has failed to start a program."""
    for _ in range(3):
        p = wine.run(exe, data=b"word\n")
        if p.stdout:
            break
    m = re.fullmatch(rb"Hello worldword\r\n([0-9A-F]+)\r\n", p.stdout)
    if not m or len(m[1]) != bits // 4 or p.returncode != len(m[1]) + 1:
        return [f"{exe}: {p.stdout!r} {p.stderr!r}, status {p.returncode}"]
    return []


def follow_winget(wine, site, manifest, arch, downloads):
    """Each installer of ARCH as winget runs it, machine then user."""
    problems = []
    top = {k: v for k, v in manifest.items() if k in SHARED_KEYS}
    for installer in manifest["Installers"]:
        installer = {**top, **installer}
        if installer["Architecture"] != arch:
            continue
        scope, when = installer["Scope"], f"winget {arch} {installer['Scope']}"
        data = site.fetch(installer["InstallerUrl"])
        if hashlib.sha256(data).hexdigest() != installer["InstallerSha256"].lower():
            problems.append(f"{when}: {installer['InstallerUrl']} is not InstallerSha256")
            continue
        exe = os.path.join(downloads, f"{arch}-{scope}.exe")
        with open(exe, "wb") as f:
            f.write(data)
        # As winget puts them together: the mode's switches, the custom
        # ones, and a folder asked for, which setup takes last.
        switches = installer["InstallerSwitches"]
        folder = r"C:\Greet Tools\greet" if scope == "user" else None
        asked = switches["InstallLocation"].replace("<INSTALLPATH>", folder) if folder else ""

        def run(expect, step, extra="", location=asked):
            line = " ".join(w for w in (f'"{wine.windows(exe)}"', switches["Silent"],
                                        switches.get("Custom", ""), extra, location) if w)
            got = outcome(installer, wine.status(line))
            if got != expect:
                problems.append(f"{when}: {step}: winget would say {got!r}, want {expect!r}")

        run("ok", "install")
        code = installer["ProductCode"]
        entry = installer["AppsAndFeaturesEntries"][0]
        found = registrations(wine, entry.get("ProductCode", code))
        hive = "HKLM" if scope == "machine" else "HKCU"
        if [w.split("/")[0] for w in found] != [hive] * len(found) or not found:
            problems.append(f"{when}: {code} registered in {sorted(found)}, not {hive} alone")
            continue
        values = next(iter(found.values()))
        for field in ("DisplayName", "DisplayVersion", "Publisher"):
            want = entry.get(field, manifest["PackageVersion"] if field == "DisplayVersion" else None)
            if values.get(field) != want:
                problems.append(f"{when}: registered {field} {values.get(field)!r}, want {want!r}")
        location = values.get("InstallLocation", "")
        if folder and location != folder:
            problems.append(f"{when}: installed in {location!r}, not {folder!r}")
        greet = rf"{location}\bin\greet.exe"
        problems += [f"{when}: {p}" for p in greet_runs(wine, greet, 64 if arch == "x64" else 32)]
        run("ok", "run again, as an upgrade runs it")
        running = wine.started(greet)
        try:
            run("packageInUse", "while greet runs")
        finally:
            running.kill()
            running.wait()
        run("invalidParameter", "with a switch setup does not take", "/NOSUCHSWITCH")
        if folder:
            run("invalidParameter", "with a folder that cannot take greet",
                location=switches["InstallLocation"].replace("<INSTALLPATH>", r"Greet Tools\greet"))
            if registrations(wine, code) != found:
                problems.append(f"{when}: with a folder that cannot take greet: its "
                                f"registration is now {registrations(wine, code)}")
        uninstall(installer, wine, code, when, problems)
        if scope == "user":
            # A user PATH that setup cannot change (status 3): installed
            # all the same, and winget says so.
            wine.run("reg", "add", USER_ENVIRONMENT, "/v", "Path", "/t", "REG_MULTI_SZ",
                     "/d", r"C:\One\0C:\Two", "/f")
            run("ok", "on a user PATH setup cannot change")
            if not registrations(wine, code):
                problems.append(f"{when}: on a user PATH setup cannot change: not registered")
            uninstall(installer, wine, code, when, problems)
            wine.run("reg", "delete", USER_ENVIRONMENT, "/v", "Path", "/f")
    return problems


def uninstall(installer, wine, code, when, problems):
    """As winget removes a package: its registration's QuietUninstallString."""
    found = registrations(wine, code)
    quiet = next(iter(found.values()), {}).get("QuietUninstallString", "")
    got = outcome(installer, wine.status(quiet))
    if got != "ok" or registrations(wine, code):
        problems.append(f"{when}: {quiet!r}: {got}, leaving {sorted(registrations(wine, code))}")


def scoop_hash_of(site, url, fields):
    """The hash autoupdate finds for URL, as Scoop looks it up: the hash's
    URL and regex with $url, $baseurl and $basename put in."""
    basename, baseurl = url.rsplit("/", 1)[1], url.rsplit("/", 1)[0]
    where = fields["url"].replace("$url", url).replace("$baseurl", baseurl).replace(
        "$basename", basename)
    try:
        text = site.fetch(where).decode()
    except LookupError:
        return None
    regex = fields.get("regex", r"([a-fA-F0-9]{64})").replace("$basename", re.escape(basename))
    m = re.search(regex, text, re.M)
    return m[1].lower() if m else None


def follow_scoop(wine, site, manifest, arch, folder):
    """The zip of ARCH as Scoop installs it, and its bin run."""
    when = f"scoop {arch}"
    fields = manifest["architecture"][arch]
    data = site.fetch(fields["url"])
    if hashlib.sha256(data).hexdigest() != fields["hash"].lower():
        return [f"{when}: {fields['url']} is not its hash"]
    unpacked, app = os.path.join(folder, f"unpacked-{arch}"), os.path.join(folder, f"scoop-{arch}")
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        z.extractall(unpacked)
    source = os.path.join(unpacked, *fields.get("extract_dir", "").split("/"))
    if not os.path.isdir(source):
        return [f"{when}: the zip has no {fields.get('extract_dir')!r}: {os.listdir(unpacked)}"]
    shutil.move(source, app)
    bin_ = os.path.join(app, *manifest["bin"].split("\\"))
    if not os.path.isfile(bin_):
        return [f"{when}: no bin {manifest['bin']!r} in {sorted(os.listdir(app))}"]
    return [f"{when}: {p}" for p in greet_runs(wine, wine.windows(bin_),
                                                64 if arch == "64bit" else 32)]


def scoop_updates(site, manifest):
    """checkver finds this version where the release is served, and
    autoupdate with it gives this manifest again."""
    problems = []
    checkver = manifest["checkver"]
    m = re.search(checkver["regex"], site.fetch(checkver["url"]).decode())
    if not m or m[1] != manifest["version"]:
        problems.append(f"checkver finds {m and m[1]!r} in {checkver['url']}, not "
                        f"{manifest['version']!r}")
    for arch, fields in manifest["autoupdate"]["architecture"].items():
        now = manifest["architecture"][arch]
        url = fields["url"].replace("$version", manifest["version"])
        if url != now["url"]:
            problems.append(f"autoupdate {arch}: url {url!r}, not {now['url']!r}")
        extract = fields.get("extract_dir", "").replace("$version", manifest["version"])
        if extract != now.get("extract_dir", ""):
            problems.append(f"autoupdate {arch}: extract_dir {extract!r}, not {now.get('extract_dir')!r}")
        found = scoop_hash_of(site, url, fields["hash"])
        if found != now["hash"].lower():
            problems.append(f"autoupdate {arch}: finds the hash {found!r}, not {now['hash']!r}")
    return problems


def can_run_32():
    """Whether wine's 32-bit loader runs here, as the toolchain file asks."""
    return subprocess.run(["/usr/lib/wine/wine", "--version"], capture_output=True).returncode == 0


def read_manifests(release):
    winget = {}
    for path in sorted(glob.glob(os.path.join(release, WINGET, "*.yaml"))):
        with open(path, newline="") as f:
            fields = yaml(f.read())
        winget[fields.get("ManifestType")] = fields
    with open(os.path.join(release, SCOOP), newline="") as f:
        text = f.read()
    return winget, json.loads(text), text


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("made", nargs="?", help="the folder that tests/reproducible.py --keep left")
    ap.add_argument("--release", help="a release folder, in place of MADE's")
    ap.add_argument("--release-url", help="where that folder is served, by the release step's "
                    "word; by default the provenance's")
    ap.add_argument("--wine", default="wine")
    ap.add_argument("--wineserver", default="wineserver")
    opts = ap.parse_args()
    if opts.made:
        wait_for(opts.made, "released")
        opts.release = glob.glob(os.path.join(opts.made, "a", "build", "release-*"))[0]
    if not opts.release:
        ap.error("give MADE or --release")
    release = os.path.abspath(opts.release)
    if not opts.release_url:
        provenance = glob.glob(os.path.join(release, "greet-*.intoto.jsonl"))[0]
        statement = json.loads(envelope(provenance)[1])
        opts.release_url = statement["predicate"]["buildDefinition"]["externalParameters"][
            "releaseUrl"]

    problems = []
    try:
        winget, scoop, scoop_text = read_manifests(release)
    except (OSError, ValueError) as e:
        report("manifests", [f"cannot read the manifests: {e}"])
    if set(os.listdir(os.path.join(release, WINGET))) != {
            f"{WINGET_ID}.yaml", f"{WINGET_ID}.installer.yaml",
            f"{WINGET_ID}.locale.{winget.get('defaultLocale', {}).get('PackageLocale')}.yaml"}:
        problems.append(f"winget/ holds {sorted(os.listdir(os.path.join(release, WINGET)))}")
    for path in glob.glob(os.path.join(release, WINGET, "*")) + [os.path.join(release, SCOOP)]:
        with open(path, "rb") as f:
            if b"\r" in f.read():
                problems.append(f"{os.path.relpath(path, release)} has CR line ends")
    problems += winget_rules(winget) + scoop_rules(scoop)
    for what, bad_winget, bad_scoop in broken(winget, scoop):
        if not winget_rules(bad_winget) + scoop_rules(bad_scoop):
            problems.append(f"the rules take a manifest with {what}")
    if problems:
        report("manifests", problems)

    with open(os.path.join(release, "SHA256SUMS")) as f:
        listed = dict(reversed(line.rstrip("\n").split("  ", 1)) for line in f)
    for name in [f"{WINGET}/{n}" for n in sorted(os.listdir(os.path.join(release, WINGET)))] + \
            [SCOOP.replace(os.sep, "/")]:
        with open(os.path.join(release, name), "rb") as f:
            if listed.get(name) != hashlib.sha256(f.read()).hexdigest():
                problems.append(f"SHA256SUMS does not list {name} with its hash")

    site = Site(release, opts.release_url)
    arches = ["x64", "x86"] if can_run_32() else ["x64"]
    if "x86" not in arches:
        print("manifests: this host runs no 32-bit x86 code: the x86 installer and zip are "
              "fetched and checked, not run")
    try:
        try:
            problems += scoop_updates(site, scoop)
        except LookupError as e:
            problems.append(f"Scoop's checkver: {e}")
        for installer in winget["installer"]["Installers"]:
            if installer["Architecture"] not in arches:
                data = site.fetch(installer["InstallerUrl"])
                if hashlib.sha256(data).hexdigest() != installer["InstallerSha256"].lower():
                    problems.append(f"{installer['InstallerUrl']} is not InstallerSha256")
        with tempfile.TemporaryDirectory(dir=os.path.dirname(release)) as tmp:
            Wine.make_pristine(tmp, opts)

            def flavour(arch):
                wine = Wine(tmp, arch, opts)
                found = []
                try:
                    downloads = os.path.join(tmp, f"downloads-{arch}")
                    os.makedirs(downloads)
                    found += follow_winget(wine, site, winget["installer"], arch, downloads)
                    scoop_arch = {"x64": "64bit", "x86": "32bit"}[arch]
                    found += follow_scoop(wine, site, scoop, scoop_arch, downloads)
                except LookupError as e:
                    found.append(f"{arch}: {e}")
                finally:
                    wine.close()
                return found

            with ThreadPoolExecutor(len(arches)) as pool:
                for found in pool.map(flavour, arches):
                    problems += found
    finally:
        site.close()
    report("manifests", problems)


if __name__ == "__main__":
    main()

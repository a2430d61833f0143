# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the test scripts and the benchmark share: running a tool, saying
what was found, and the project's presets and component table."""

import json
import os
import re
import shlex
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A packager's name and an address reserved for examples, as a packager
# gives them on the configure line.
CONTACT = "Example Packager <packager@example.org>"


def run(*cmd, binary=False, **kw):
    """The tool's standard output; its whole output if it fails."""
    p = subprocess.run(cmd, capture_output=True, text=not binary, **kw)
    if p.returncode:
        out = p.stdout + p.stderr
        if binary:
            out = out.decode(errors="replace")
        raise SystemExit(f"{shlex.join(map(str, cmd))} exited with {p.returncode}:\n{out}")
    return p.stdout


def report(check, problems, subject=None):
    """Print each problem, then one line for the check; exit 1 on any."""
    for problem in problems:
        print(f"{subject}: {problem}" if subject else problem)
    print(f"{check}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


def configure_presets():
    """{name: preset} of every configure preset that a workflow runs, in
    order, each with "cache", its cache variables as CMake resolves them
    through its inherits."""
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        presets = json.load(f)
    by_name = {p["name"]: p for p in presets["configurePresets"]}
    workflows = [w["steps"][0]["name"] for w in presets["workflowPresets"]]
    return {name: {**by_name[name], "cache": preset_cache(name)} for name in workflows}


def preset_cache(name):
    """A configure preset's cache variables, as cmake --preset -N lists them."""
    listing = run("cmake", "--preset", name, "-N", cwd=ROOT)
    return dict(re.findall(r'^  (\w+)(?::\w+)?="(.*)"$', listing, re.M))


def components():
    """{name: {field: value}} of the third-party components that
    cmake/modules/components.cmake describes, in its order."""
    with open(os.path.join(ROOT, "cmake", "modules", "components.cmake")) as f:
        text = f.read()
    found = {}
    for name, body in re.findall(r"^greet_component\((\w+)\n(.*?)\)$", text, re.M | re.S):
        fields = re.findall(r'^\s+([A-Z]+) (?:"((?:[^"\\]|\\.)*)"|(\S+))$', body, re.M)
        found[name] = {field: re.sub(r"\\(.)", r"\1", quoted) or bare
                       for field, quoted, bare in fields}
    return found


def throwaway_keys(tmp, commit):
    """A releaser's keys, made for one test run in TMP: an Ed25519 OpenPGP
    key dated a day before the commit, and a CA with a code-signing
    certificate. {"gnupghome", "key" (its fingerprint), "keyring", "ca",
    "cert", "cert_key"}: paths, PEM files but the keyring."""
    home, key, keyring = openpgp_key(tmp, commit)
    ca, cert, cert_key = code_signing(tmp)
    return {"gnupghome": home, "key": key, "keyring": keyring, "ca": ca, "cert": cert,
            "cert_key": cert_key}


def signing_env(keys, env=None):
    """ENV (by default this one's), less any signing variables, with GNUPGHOME;
    and the same with every key set, as a releaser signs."""
    plain = {**(env or os.environ), "GNUPGHOME": keys["gnupghome"]}
    for name in ("GREET_SIGNING_KEY", "GREET_CODESIGN_CERT", "GREET_CODESIGN_KEY",
                 "GREET_CODESIGN_SIGNATURES", "GREET_CODESIGN_CA"):
        plain.pop(name, None)
    return plain, {**plain, "GREET_SIGNING_KEY": keys["key"],
                   "GREET_CODESIGN_CERT": keys["cert"], "GREET_CODESIGN_KEY": keys["cert_key"]}


def openpgp_key(tmp, commit):
    """(GNUPGHOME, fingerprint, keyring file) of a new Ed25519 key."""
    home = os.path.join(tmp, "gnupg")
    os.makedirs(home, mode=0o700)
    env = {**os.environ, "GNUPGHOME": home}
    run("gpg", "--batch", "--passphrase", "", f"--faked-system-time={int(commit) - 86400}!",
        "--quick-gen-key", "greet release test <release-test@example.org>",
        "ed25519", "sign", "never", env=env)
    key = next(line.split(":")[9] for line in run(
        "gpg", "--batch", "--with-colons", "--list-secret-keys", env=env).splitlines()
        if line.startswith("fpr:"))
    keyring = os.path.join(tmp, "greet.gpg")
    with open(keyring, "wb") as f:
        f.write(run("gpg", "--batch", "--export", key, env=env, binary=True))
    return home, key, keyring


def code_signing(tmp):
    """(CA certificate, code-signing certificate, its key): PEM files."""
    ca, ca_key = os.path.join(tmp, "ca.pem"), os.path.join(tmp, "ca.key")
    cert, key = os.path.join(tmp, "codesign.pem"), os.path.join(tmp, "codesign.key")
    run("openssl", "req", "-x509", "-newkey", "rsa:3072", "-nodes", "-days", "30",
        "-subj", "/CN=greet test CA", "-keyout", ca_key, "-out", ca,
        "-addext", "basicConstraints=critical,CA:true",
        "-addext", "keyUsage=critical,keyCertSign")
    request = os.path.join(tmp, "codesign.csr")
    run("openssl", "req", "-newkey", "rsa:3072", "-nodes", "-subj", "/CN=The greet developers",
        "-keyout", key, "-out", request)
    extensions = os.path.join(tmp, "codesign.ext")
    with open(extensions, "w") as f:
        f.write("basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=codeSigning\n")
    run("openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
        "-set_serial", "1", "-days", "30", "-extfile", extensions, "-out", cert)
    return ca, cert, key

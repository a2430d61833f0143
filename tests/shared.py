# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""What the test scripts and the benchmark share: running a tool, saying
what was found, the project's presets and component table, the release's
provenance envelope, and a releaser's throwaway keys and timestamp server."""

import base64
import hashlib
import http.server
import json
import os
import re
import shlex
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# A packager's name and an address reserved for examples, as a packager
# gives them on the configure line.
CONTACT = "Example Packager <packager@example.org>"

# Where a test release's folder is served from: the release step writes it
# into the repositories' own files, and the repository test serves it.
RELEASE_URL = "http://127.0.0.1:8427"

# Where the README has a reader give the path of their copy of greet's
# SIGNING-KEY-FINGERPRINT.
ANCHOR = "<greet's SIGNING-KEY-FINGERPRINT>"

# What the publisher signs again on a schedule, and so neither SHA256SUMS
# nor the provenance names: each is signed on its own.
REFRESHED = ["apt/dists/stable/Release", "apt/dists/stable/InRelease",
             "apt/dists/stable/Release.gpg", "rpm/repodata/repomd.xml.asc"]

# The source repository a test release names its commit in: recorded in the
# provenance, never fetched.
SOURCE_URL = "https://git.example.org/greet.git"


def run(*cmd, binary=False, **kw):
    """The tool's standard output; its whole output if it fails."""
    p = subprocess.run(cmd, capture_output=True, text=not binary, **kw)
    if p.returncode:
        out = p.stdout + p.stderr
        if binary:
            out = out.decode(errors="replace")
        raise SystemExit(f"{shlex.join(map(str, cmd))} exited with {p.returncode}:\n{out}")
    return p.stdout


def wait_for(made, step):
    """Until tests/reproducible.py says in MADE that STEP is done; a
    failure if it has ended without."""
    while not os.path.exists(os.path.join(made, step)):
        if os.path.exists(os.path.join(made, "ended")):
            sys.exit(f"{os.path.basename(sys.argv[0])}: tests/reproducible.py ended before "
                     f"{step}: see its output")
        time.sleep(2)


def report(check, problems, subject=None):
    """Print each problem, then one line for the check; exit 1 on any."""
    for problem in problems:
        print(f"{subject}: {problem}" if subject else problem)
    print(f"{check}: {'FAILED' if problems else 'ok'}")
    sys.exit(1 if problems else 0)


def date_changelog(tree):
    """Dates CHANGELOG.md's "## Unreleased" entry in TREE, if it has one, as
    the release checklist does: as project(VERSION), raised to the next
    patch release first where CHANGELOG.md already dates it, of the day of
    TREE's last commit. Returns the version."""
    when = run("git", "log", "-1", "--format=%ct", cwd=tree).strip()
    with open(os.path.join(tree, "CMakeLists.txt")) as f:
        top = f.read()
    found = re.search(r"(project\(greet[^)]* VERSION )(\d+\.\d+\.)(\d+)", top)
    version = found[2] + found[3]
    day = time.strftime("%Y-%m-%d", time.gmtime(int(when)))
    path = os.path.join(tree, "CHANGELOG.md")
    with open(path) as f:
        changelog = f.read()
    if not re.search(r"^## Unreleased$", changelog, re.M):
        return version
    if re.search(rf"^## {re.escape(version)} \(", changelog, re.M):
        version = found[2] + str(int(found[3]) + 1)
        with open(os.path.join(tree, "CMakeLists.txt"), "w") as f:
            f.write(top[:found.start()] + found[1] + version + top[found.end():])
    with open(path, "w") as f:
        f.write(re.sub(r"^## Unreleased$", f"## {version} ({day})", changelog, count=1,
                       flags=re.M))
    return version


def workflow_presets():
    """{name: {"cache": its cache variables, "ships": whether it ships,
    "sanitized": whether it is a sanitized build}} of
    every preset that a workflow builds, in order, as the release step
    reads them (cmake/scripts/presets.cmake)."""
    listing = json.loads(run("cmake", f"-DSOURCE={ROOT}", "-P",
                             os.path.join(ROOT, "cmake", "scripts", "presets.cmake")))
    return {p["name"]: p for p in listing}


def envelope(path):
    """The DSSE envelope of an .intoto.jsonl that holds one: (payload type,
    payload, [signature]), bytes but the type; None if it is not one
    envelope on one line."""
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    if len(lines) != 2 or lines[1]:
        return None
    try:
        e = json.loads(lines[0])
        return (e["payloadType"], base64.b64decode(e["payload"], validate=True),
                [base64.b64decode(s["sig"], validate=True) for s in e["signatures"]])
    except (ValueError, KeyError, TypeError):
        return None


def pae(payload_type, payload):
    """DSSE's pre-authentication encoding of a payload: what is signed."""
    kind = payload_type.encode()
    return b"DSSEv1 %d %s %d %s" % (len(kind), kind, len(payload), payload)


def blocks(path, heading):
    """The indented blocks of a section of a document, as a reader copies
    them."""
    with open(os.path.join(ROOT, path)) as f:
        text = f.read()
    section = re.search(rf"^#+ {re.escape(heading)}\n(.*?)(?=^#+ |\Z)", text, re.M | re.S)[1]
    return [re.sub(r"^    ", "", b, flags=re.M)
            for b in re.findall(r"(?:^    .*\n)+", section + "\n", re.M)]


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
    """A releaser's keys, made for one test run in TMP, kept as releasers
    keep them: an Ed25519 OpenPGP primary key that only certifies, dated a
    day before the commit, with signing and encryption subkeys made now, as
    RELEASING.md's recipe makes them, and a passphrase that gpg-agent holds;
    and a CA with a code-signing certificate whose key is also in a SoftHSM2
    token. {"gnupghome", "key" (the signing subkey's
    fingerprint and "!", as GREET_SIGNING_KEY names it), "primary" (the
    primary's fingerprint), "keyring", "ca", "cert", "cert_key" (the key
    file), "token_key" (its pkcs11: URI), "module", "softhsm"}: paths, PEM
    files but the keyring."""
    home, primary, key, keyring = openpgp_key(tmp, commit)
    ca, cert, cert_key = code_signing(tmp)
    softhsm, token_key = token(tmp, cert_key)
    return {"gnupghome": home, "key": key, "primary": primary, "keyring": keyring, "ca": ca,
            "cert": cert, "cert_key": cert_key, "token_key": token_key, "module": SOFTHSM,
            "softhsm": softhsm}


SIGNING_VARIABLES = ("GREET_SIGNING_KEY", "GREET_RETIRING_KEY", "GREET_CODESIGN_CERT",
                     "GREET_CODESIGN_KEY", "GREET_CODESIGN_PKCS11_MODULE",
                     "GREET_CODESIGN_TIMESTAMP", "GREET_CODESIGN_SIGNATURES", "GREET_CODESIGN_CA")


def signing_env(keys, env=None, timestamp=None):
    """ENV (by default this one's), less any signing variables, with GNUPGHOME
    and SoftHSM2's configuration; and the same with every key set, as a
    releaser signs: the code-signing key in the token, and timestamps from
    the server at TIMESTAMP, if given."""
    plain = {**(env or os.environ), "GNUPGHOME": keys["gnupghome"],
             "SOFTHSM2_CONF": keys["softhsm"]}
    for name in SIGNING_VARIABLES:
        plain.pop(name, None)
    signing = {**plain, "GREET_SIGNING_KEY": keys["key"], "GREET_CODESIGN_CERT": keys["cert"],
               "GREET_CODESIGN_KEY": keys["token_key"],
               "GREET_CODESIGN_PKCS11_MODULE": keys["module"]}
    if timestamp:
        signing["GREET_CODESIGN_TIMESTAMP"] = timestamp
    return plain, signing


SOFTHSM = "/usr/lib/softhsm/libsofthsm2.so"


def token(tmp, key):
    """(SOFTHSM2_CONF, pkcs11: URI) of a new SoftHSM2 token holding KEY, its
    PIN in a file that the URI names, as a releaser's hardware module would
    hold it."""
    tokens = os.path.join(tmp, "softhsm")
    os.makedirs(tokens)
    conf = os.path.join(tmp, "softhsm2.conf")
    with open(conf, "w") as f:
        f.write(f"directories.tokendir = {tokens}\nobjectstore.backend = file\n")
    env = {**os.environ, "SOFTHSM2_CONF": conf}
    pin = os.path.join(tmp, "token.pin")
    with open(pin, "w") as f:
        f.write("2718")
    run("softhsm2-util", "--init-token", "--free", "--label", "greet release test",
        "--pin", "2718", "--so-pin", "314159", env=env)
    pkcs8 = os.path.join(tmp, "codesign.pkcs8")
    run("openssl", "pkcs8", "-topk8", "-nocrypt", "-in", key, "-out", pkcs8)
    run("softhsm2-util", "--import", pkcs8, "--token", "greet release test",
        "--label", "code signing", "--id", "01", "--pin", "2718", env=env)
    os.remove(pkcs8)
    return conf, ("pkcs11:token=greet%20release%20test;object=code%20signing;type=private"
                  f"?pin-source=file:{pin}")


PASSPHRASE = "a throwaway passphrase"


# How long RELEASING.md's recipe makes each part of the key last.
CERTIFY, SUBKEYS = "5y", "2y"
UNLOCKED = ["gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", PASSPHRASE]


def openpgp_key(tmp, commit):
    """(GNUPGHOME, primary fingerprint, "SUBKEY!", keyring file) of a new
    key, its passphrase preset in gpg-agent as a releaser's build machine
    would have it (RELEASING.md)."""
    home = os.path.join(tmp, "gnupg")
    os.makedirs(home, mode=0o700)
    with open(os.path.join(home, "gpg-agent.conf"), "w") as f:
        f.write("allow-preset-passphrase\n")
    env = {**os.environ, "GNUPGHOME": home}
    run(*UNLOCKED, f"--faked-system-time={int(commit) - 86400}!", "--quick-gen-key",
        "greet release test <release-test@example.org>", "ed25519", "cert", CERTIFY, env=env)
    primary = fingerprints(env)[0]
    subkey = add_subkey(env, "sign", SUBKEYS)
    add_subkey(env, "encr", SUBKEYS)
    keyring = os.path.join(tmp, "greet.gpg")
    with open(keyring, "wb") as f:
        f.write(run("gpg", "--batch", "--export", primary, env=env, binary=True))
    return home, primary, subkey + "!", keyring


def add_subkey(env, usage, expires):
    """A new subkey of ENV's GNUPGHOME's one primary key, for USAGE (sign or
    encr), made now, its passphrase preset in gpg-agent: its fingerprint."""
    primary = fingerprints(env)[0]
    run(*UNLOCKED, "--quick-add-key", primary, "ed25519" if usage == "sign" else "cv25519",
        usage, expires, env=env)
    preset_passphrases(env)
    return fingerprints(env)[-1]


def preset_passphrases(env):
    """Gives gpg-agent the passphrase of every subkey of ENV's GNUPGHOME, as
    RELEASING.md has a machine with no one at it do."""
    for line in run("gpg", "--batch", "--with-colons", "--with-keygrip", "--list-secret-keys",
                    env=env).splitlines():
        if line.startswith("grp:"):
            run("/usr/lib/gnupg/gpg-preset-passphrase", "--preset", line.split(":")[9],
                input=PASSPHRASE, env=env)


def fingerprints(env):
    """The fingerprints of GNUPGHOME's secret keys, primary and subkeys, in order."""
    return [line.split(":")[9] for line in run(
        "gpg", "--batch", "--with-colons", "--list-secret-keys", env=env).splitlines()
        if line.startswith("fpr:")]


def code_signing(tmp):
    """(CA certificate, code-signing certificate, its key): PEM files. The
    CA also certifies a timestamp authority, for timestamp_authority()."""
    ca, ca_key = os.path.join(tmp, "ca.pem"), os.path.join(tmp, "ca.key")
    cert, key = os.path.join(tmp, "codesign.pem"), os.path.join(tmp, "codesign.key")
    run("openssl", "req", "-x509", "-newkey", "rsa:3072", "-nodes", "-days", "3650",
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
    # A timestamp outlives the code-signing certificate, as a real TSA's does.
    run("openssl", "req", "-newkey", "rsa:3072", "-nodes", "-subj", "/CN=greet test TSA",
        "-keyout", os.path.join(tmp, "tsa.key"), "-out", request)
    with open(extensions, "w") as f:
        f.write("basicConstraints=critical,CA:false\nkeyUsage=critical,digitalSignature\n"
                "extendedKeyUsage=critical,timeStamping\n")
    run("openssl", "x509", "-req", "-in", request, "-CA", ca, "-CAkey", ca_key,
        "-set_serial", "2", "-days", "3650", "-extfile", extensions,
        "-out", os.path.join(tmp, "tsa.pem"))
    return ca, cert, key


def timestamp_authority(tmp):
    """An RFC 3161 timestamp server on 127.0.0.1, of the CA that
    code_signing(TMP) made, as a releaser's GREET_CODESIGN_TIMESTAMP names
    one: openssl ts answering each request. Returns its URL; it serves
    until this process ends."""
    config = os.path.join(tmp, "tsa.cnf")
    with open(config, "w") as f:
        f.write(f"""[tsa]
default_tsa = greet_test
[greet_test]
serial = {tmp}/tsa.serial
signer_cert = {tmp}/tsa.pem
certs = {tmp}/ca.pem
signer_key = {tmp}/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.0.1
digests = sha256, sha384, sha512
ess_cert_id_alg = sha256
""")
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_POST(self):
            query = self.rfile.read(int(self.headers["Content-Length"]))
            # Each request a serial number of its own, with no counter to keep.
            with open(os.path.join(tmp, "tsa.serial"), "w") as f:
                f.write(hashlib.sha256(query).hexdigest()[:16] + "\n")
            p = subprocess.run(["openssl", "ts", "-reply", "-config", config,
                                "-queryfile", "/dev/stdin", "-out", "-"],
                               input=query, capture_output=True)
            self.send_response(500 if p.returncode else 200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(p.stdout)))
            self.end_headers()
            self.wfile.write(p.stdout)

        def log_message(self, *args):
            pass

    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return f"http://127.0.0.1:{server.server_address[1]}/"

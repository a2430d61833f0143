// SPDX-FileCopyrightText: 2026 The greet developers
// SPDX-License-Identifier: MIT
// Checks SBOMs with CycloneDX's own strict validator, and licence
// expressions with an SPDX parser, as the tools that read them will:
//   node check.mjs sbom FILE.cdx.json ...
//   node check.mjs licence 'EXPRESSION' ...
// Exits 1, naming each fault, if any fails.  Before the files, the
// validator is shown a document with a required field taken out: it must
// refuse it, or its word on the others means nothing.
import { readFileSync } from "node:fs";
import cdx from "@cyclonedx/cyclonedx-library";
import parse from "spdx-expression-parse";

const [what, ...args] = process.argv.slice(2);
const faults = [];

function licenceFaults(expression, where) {
  try {
    parse(expression);
    return [];
  } catch (e) {
    return [`${where}: licence ${JSON.stringify(expression)} is not SPDX: ${e.message}`];
  }
}

if (what === "sbom") {
  const validator = new cdx.Validation.JsonStrictValidator(cdx.Spec.Version.v1dot7);
  if (args.length) {
    const broken = JSON.parse(readFileSync(args[0], "utf8"));
    delete broken.metadata.component.name;
    if ((await validator.validate(JSON.stringify(broken))) === null)
      faults.push("the validator takes a subject with no name");
  }
  for (const file of args) {
    const text = readFileSync(file, "utf8");
    const errors = await validator.validate(text);
    if (errors !== null)
      faults.push(`${file}: ${JSON.stringify(errors)}`);
    const bom = JSON.parse(text);
    for (const c of bom.components ?? [])
      for (const l of c.licenses ?? [])
        if (l.expression) faults.push(...licenceFaults(l.expression, `${file}: ${c["bom-ref"]}`));
  }
} else if (what === "licence") {
  for (const expression of args) faults.push(...licenceFaults(expression, "licence"));
} else {
  faults.push("usage: node check.mjs sbom FILE... | licence EXPRESSION...");
}
for (const fault of faults) console.log(fault);
process.exit(faults.length ? 1 : 0);

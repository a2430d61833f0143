# SPDX-FileCopyrightText: 2026 The greet developers
# SPDX-License-Identifier: MIT
"""The project's presets, as CMakePresets.json defines them."""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def configure_presets():
    """{name: preset} of every configure preset that a workflow runs, in
    order, each with "cache", its cache variables with those it inherits."""
    with open(os.path.join(ROOT, "CMakePresets.json")) as f:
        presets = json.load(f)
    by_name = {p["name"]: p for p in presets["configurePresets"]}

    def cache(name):
        preset = by_name[name]
        inherits = preset.get("inherits", [])
        merged = {}
        # The first preset named wins, so the last is laid down first.
        for parent in reversed(inherits if isinstance(inherits, list) else [inherits]):
            merged.update(cache(parent))
        merged.update(preset.get("cacheVariables", {}))
        return merged

    workflows = [w["steps"][0]["name"] for w in presets["workflowPresets"]]
    return {name: {**by_name[name], "cache": cache(name)} for name in workflows}

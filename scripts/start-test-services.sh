#!/usr/bin/env bash
# Starts the servers the tests use and prepares their accounts. Safe to run twice.
set -euo pipefail

# PostgreSQL with a login for the database export tests.
if command -v pg_lsclusters >/dev/null; then
    cluster=$(pg_lsclusters -h | awk 'NR==1 {print $1" "$2}')
    if [ -z "$cluster" ]; then
        pg_createcluster 15 main >/dev/null
        cluster="15 main"
    fi
    # shellcheck disable=SC2086
    pg_ctlcluster $cluster start 2>/dev/null || true
    for _ in $(seq 1 30); do
        su postgres -c "psql -Atqc 'select 1'" >/dev/null 2>&1 && break
        sleep 1
    done
    su postgres -c "psql -Atqc \"select 1 from pg_roles where rolname='corvane_test'\"" | grep -q 1 ||
        su postgres -c "psql -qc \"create role corvane_test login password 'corvane_test'\""
    su postgres -c "psql -Atqc \"select 1 from pg_database where datname='corvane_test'\"" | grep -q 1 ||
        su postgres -c "createdb -O corvane_test corvane_test"
fi

#!/usr/bin/env python3
"""The flushutil role end to end: three hosts, all this machine, each with its own work
folder and simulated printers. Host A has an outdated printer and a current one, B a
current one, C one that is unplugged mid-transfer.

usage: fleet_test.py --binary FLUSHUTIL --firmware FILE.dat --ansible DIR --work DIR
"""
import argparse
import csv
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import time

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print(f'FAIL: {what}', flush=True)
    return ok


def recap(output):
    """{host: {ok, changed, failed, ...}} from ansible-playbook's PLAY RECAP."""
    found = {}
    for m in re.finditer(r'^(\S+)\s+:\s+((?:\w+=\d+\s*)+)$', output, re.M):
        found[m.group(1)] = {k: int(v) for k, v in re.findall(r'(\w+)=(\d+)', m.group(2))}
    return found


def snapshot(root):
    """Every file and folder under root, with the SHA-256 of each file."""
    state = {}
    for folder, dirs, files in os.walk(root):
        for d in dirs:
            state[os.path.relpath(os.path.join(folder, d), root)] = 'dir'
        for f in files:
            path = os.path.join(folder, f)
            with open(path, 'rb') as fh:
                state[os.path.relpath(path, root)] = hashlib.sha256(fh.read()).hexdigest()
    return state


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--binary', required=True)
    ap.add_argument('--firmware', required=True)
    ap.add_argument('--ansible', required=True, help='contrib/ansible')
    ap.add_argument('--work', required=True)
    args = ap.parse_args()

    playbook = shutil.which('ansible-playbook')
    if not playbook:
        print('ansible-playbook is not installed (scripts/install-deps installs ansible-core)')
        return 1
    info_run = subprocess.run([args.binary, '--info', '--json', '--firmware', args.firmware],
                              capture_output=True, text=True)
    if not check(info_run.returncode == 0, f'--info --json: {info_run.stderr.strip()}'):
        return 1
    info = json.loads(info_run.stdout)
    version = info['version']

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    hosts_root = os.path.join(work, 'hosts')
    for d in ('tmp', 'remote-tmp'):
        os.makedirs(os.path.join(work, d))
    scenarios = {
        'A': [{'serial': 'A-OLD', 'model': 'Model A1', 'version': '1.00'},
              {'serial': 'A-NEW', 'model': 'Model A2', 'version': version}],
        'B': [{'serial': 'B-1', 'model': 'Model A1', 'version': version}],
        'C': [{'serial': 'C-1', 'model': 'Model A2', 'version': '1.00',
               'unplugAfterBytes': 50000}],
    }

    def write_scenario(host, printers):
        with open(os.path.join(hosts_root, host, 'scenario.json'), 'w') as fh:
            json.dump({'printers': printers}, fh)

    lines = ['[printers]']
    for host, printers in scenarios.items():
        os.makedirs(os.path.join(hosts_root, host))
        write_scenario(host, printers)
        lines.append(f'{host} flushutil_workdir={hosts_root}/{host}/work '
                     f'flushutil_simulate={hosts_root}/{host}/scenario.json')
    lines += ['[printers:vars]', 'ansible_connection=local',
              'ansible_python_interpreter="{{ ansible_playbook_python }}"']
    with open(os.path.join(work, 'inventory.ini'), 'w') as fh:
        fh.write('\n'.join(lines) + '\n')
    with open(args.firmware, 'rb') as fh:
        file_sha = hashlib.sha256(fh.read()).hexdigest()
    report_dir = os.path.join(work, 'controller', 'report')
    with open(os.path.join(work, 'ansible.cfg'), 'w') as fh:
        fh.write('[defaults]\n')  # no ansible.cfg of the machine or the user applies
    with open(os.path.join(work, 'vars.json'), 'w') as fh:
        json.dump({'flushutil_firmware': os.path.abspath(args.firmware),
                   'flushutil_firmware_sha256': file_sha.upper(),
                   'flushutil_binary': os.path.abspath(args.binary),
                   'flushutil_extra_args': ['--virtual-clock'],
                   'flushutil_report_dir': report_dir}, fh)

    env = dict(os.environ,
               ANSIBLE_CONFIG=os.path.join(work, 'ansible.cfg'), ANSIBLE_NOCOWS='1', ANSIBLE_NOCOLOR='1',
               ANSIBLE_HOST_KEY_CHECKING='False', ANSIBLE_RETRY_FILES_ENABLED='False',
               ANSIBLE_LOCAL_TEMP=os.path.join(work, 'tmp'),
               ANSIBLE_REMOTE_TEMP=os.path.join(work, 'remote-tmp'),
               ANSIBLE_ROLES_PATH=os.path.join(os.path.abspath(args.ansible), 'roles'),
               ANSIBLE_STDOUT_CALLBACK='default', ANSIBLE_LOAD_CALLBACK_PLUGINS='False',
               ANSIBLE_PIPELINING='True', PYTHONDONTWRITEBYTECODE='1')

    def play(name, *extra):
        started = time.monotonic()
        run = subprocess.run([playbook, '-i', 'inventory.ini', '-e', '@vars.json',
                              os.path.join(os.path.abspath(args.ansible), 'site.yml'), *extra],
                             cwd=work, env=env, capture_output=True, text=True)
        with open(os.path.join(work, f'{name}.log'), 'w') as fh:
            fh.write(run.stdout + run.stderr)
        found = recap(run.stdout)
        print(f'== {name}: exit {run.returncode} in {time.monotonic() - started:.1f} s')
        print(run.stdout[run.stdout.find('PLAY RECAP'):].rstrip(), flush=True)
        return run, found

    def report_rows():
        if not check(os.path.exists(os.path.join(report_dir, 'report.csv')), 'report.csv written'):
            return {}
        with open(os.path.join(report_dir, 'report.csv'), newline='') as fh:
            return {(r['host'], r['serial']): r for r in csv.DictReader(fh)}

    # 1. The first run: A changed, B ok, C failed.
    run, found = play('first-run')
    check(run.returncode == 2, f'first run exits 2 (a host failed), not {run.returncode}')
    check(found.get('A', {}).get('changed') == 1 and found['A'].get('failed') == 0,
          f'A changed, did not fail: {found.get("A")}')
    check(found.get('B', {}).get('changed') == 0 and found['B'].get('failed') == 0,
          f'B ok: {found.get("B")}')
    check(found.get('C', {}).get('failed') == 1 and found['C'].get('changed') == 0,
          f'C failed: {found.get("C")}')

    rows = report_rows()
    expected = {
        ('A', 'A-OLD'): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('A', 'A-NEW'): ('Model A2', version, version, 'skipped', 'false', '3'),
        ('B', 'B-1'): ('Model A1', version, version, 'skipped', 'false', '3'),
        ('C', 'C-1'): ('Model A2', '1.00', '1.00', 'failed', 'true', '1'),
    }
    check(sorted(rows) == sorted(expected), f'one report row per printer: {sorted(rows)}')
    for key, want in expected.items():
        row = rows.get(key, {})
        got = tuple(row.get(c) for c in ('model', 'before', 'after', 'outcome', 'update_mode',
                                         'status'))
        check(got == want, f'report row {key}: {got} != {want}')
    with open(os.path.join(report_dir, 'report.md')) as fh:
        md = [l for l in fh.read().splitlines() if l.startswith('| ')]
    check(len(md) == 1 + len(expected), f'report.md: a header and one row per printer: {md}')
    check(any(l.startswith('| C | C-1 |') and '| failed |' in l for l in md),
          'report.md has C-1 failed')

    # A's outdated printer holds exactly the file's data: the exit event of its fetched
    # transcript against --info --json.
    with open(os.path.join(report_dir, 'A', 'A-OLD.jsonl')) as fh:
        exit_event = json.loads(fh.read().splitlines()[-1])
    held = {p['serial']: p for p in exit_event.get('printers', [])}.get('A-OLD', {})
    check(exit_event.get('event') == 'exit' and exit_event.get('outcome') == 'updated',
          f'A-OLD transcript ends with an updated exit: {exit_event}')
    check(held.get('sha256') == info['sha256'] and held.get('received') == info['dataSize'],
          f'A-OLD holds the file data: {held} vs {info["sha256"]}/{info["dataSize"]}')

    # C's failure names the alert and the next step, in the report and in Ansible's output.
    with open(os.path.join(report_dir, 'C', 'C-1.jsonl')) as fh:
        alerts = [e for e in map(json.loads, fh.read().splitlines())
                  if e.get('event') == 'alert' and e.get('type') == 'stop']
    alert_text = ' '.join(alerts[-1]['text'].split()) if alerts else None
    message = rows.get(('C', 'C-1'), {}).get('message', '')
    check(alert_text and alert_text in message and 'next step' in message.lower(),
          f'C-1 message holds the alert "{alert_text}" and the next step: {message}')
    check(alert_text and alert_text in run.stdout and 'update mode' in run.stdout,
          'the failure message in the run output names the alert and update mode')

    # 2. A second run on A, whose printer now runs the file's version (a simulated printer
    # keeps nothing between runs, so its scenario says what the first run left it with).
    write_scenario('A', [dict(scenarios['A'][0], version=rows[('A', 'A-OLD')]['after']),
                         scenarios['A'][1]])
    run, found = play('second-run', '--limit', 'A')
    check(run.returncode == 0, f'second run on A exits 0, not {run.returncode}')
    check(found.get('A', {}).get('changed') == 0 and found['A'].get('failed') == 0,
          f'second run changes nothing on A: {found.get("A")}')
    check(report_rows().get(('A', 'A-OLD'), {}).get('outcome') == 'skipped',
          'second run: A-OLD skipped')

    # 3. Check mode, with A's printer outdated again and B never run (no work folder):
    # nothing changes on any host or on the controller, and A-OLD is named.
    write_scenario('A', scenarios['A'])
    shutil.rmtree(os.path.join(hosts_root, 'B', 'work'))
    before = snapshot(work)
    run, found = play('check-mode', '--check')
    after = snapshot(work)
    for log in ('first-run.log', 'second-run.log', 'check-mode.log'):
        before.pop(log, None), after.pop(log, None)
    changes = sorted(k for k in set(before) | set(after)
                     if before.get(k) != after.get(k) and not k.startswith(('tmp', 'remote-tmp')))
    check(run.returncode == 0, f'check mode exits 0, not {run.returncode}')
    check(changes == [], f'check mode changes nothing: {changes}')
    check(re.search(r'would update A-OLD\b', run.stdout) is not None,
          'check mode names A-OLD as a printer it would update')
    check(re.search(r'would update (A-NEW|B-1)\b', run.stdout) is None,
          'check mode names no current printer')
    check(found.get('B', {}).get('changed') == 0 and found.get('A', {}).get('changed') == 1,
          f'check mode: A would change, B not: {found}')

    print('PASS' if not failures else f'{len(failures)} check(s) failed; logs in {work}')
    return 0 if not failures else 1


if __name__ == '__main__':
    sys.exit(main())

#!/usr/bin/env python3
"""The flushutil role end to end: three hosts, all this machine, each with its own work
folder and simulated printers. Host A has outdated and current printers, two whose serials
differ only by "." and "_", and one without a serial waiting in update mode; B has
printers whose serials and models were chosen to run in a shell or a template, to leave
the report folder or to be a formula; C has one that is unplugged mid-transfer and whose
model carries a cause line of its own.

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
    # What a device or a shell would make of these texts lands here, if anything runs them.
    m = os.path.join(work, 'ran')
    hostile = {
        'dollar': f'$(touch {m}-dollar)',
        'semicolon': f'x;touch {m}-semicolon',
        'newline': f'N1\ntouch {m}-newline',
        'dots': '../../../../escape',
        'formula': '=HYPERLINK("http://evil.example/x")',
        'jinja': "{{ lookup('pipe','touch " + m + "-jinja') }}",
    }
    check(all(len(v) < 120 for v in hostile.values()), 'the hostile serials fit a USB string')
    fake_model = 'Model A2\r\nflushutil: cause: FAKE CAUSE'
    html_model = '<img src=x onerror=alert(1)>[link](http://evil.example)'
    scenarios = {
        # Two serials that differ only by "." and "_", and a printer without a serial
        # waiting in update mode (address 001:006).
        'A': [{'serial': 'A-OLD', 'model': 'Model A1', 'version': '1.00'},
              {'serial': 'A-NEW', 'model': 'Model A2', 'version': version},
              {'serial': 'AB.12', 'model': 'Model A1', 'version': '1.00'},
              {'serial': 'AB_12', 'model': 'Model A1', 'version': '1.00'},
              {'serial': '', 'model': 'Model A1', 'version': '1.00', 'status': '80'}],
        # Serials chosen to run in a shell or a template, to leave report_dir or to be a
        # spreadsheet formula; a printer without a serial in normal mode is left alone.
        'B': [{'serial': hostile['dollar'], 'model': 'Model A1', 'version': version},
              {'serial': hostile['semicolon'], 'model': 'Model A1', 'version': version},
              {'serial': hostile['newline'], 'model': 'Model A1', 'version': version},
              {'serial': hostile['dots'], 'model': 'Model A1', 'version': '1.00'},
              {'serial': hostile['formula'], 'model': html_model, 'version': version},
              {'serial': hostile['jinja'], 'model': 'Model A1', 'version': '1.00'},
              {'serial': '', 'model': 'Model A1', 'version': '1.00'}],
        # Unplugged mid-transfer, with a model that carries a cause line of its own.
        'C': [{'serial': 'C-1', 'model': fake_model, 'version': '1.00',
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
            return {(r['host'], r['serial'] or r['device']): r for r in csv.DictReader(fh)}

    # flushutil shows a serial escaped (a line feed as \n, a backslash doubled), and the
    # CSV shows a cell that a spreadsheet would run with a leading single quote.
    def shown(text):
        return text.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r')

    def cell(text):
        return "'" + text if text[:1] in ('=', '+', '-', '@', '\t', '\r') else text

    # 1. The first run: A and B changed, C failed.
    run, found = play('first-run')
    check(run.returncode == 2, f'first run exits 2 (a host failed), not {run.returncode}')
    check(found.get('A', {}).get('changed') == 1 and found['A'].get('failed') == 0,
          f'A changed, did not fail: {found.get("A")}')
    check(found.get('B', {}).get('changed') == 1 and found['B'].get('failed') == 0,
          f'B changed, did not fail: {found.get("B")}')
    check(found.get('C', {}).get('failed') == 1 and found['C'].get('changed') == 0,
          f'C failed: {found.get("C")}')

    rows = report_rows()
    # (host, serial as shown or BUS:ADDR): model, before, after, outcome, update mode, status
    expected = {
        ('A', 'A-OLD'): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('A', 'A-NEW'): ('Model A2', version, version, 'skipped', 'false', '3'),
        ('A', 'AB.12'): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('A', 'AB_12'): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('A', '001:006'): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('B', shown(hostile['dollar'])): ('Model A1', version, version, 'skipped', 'false', '3'),
        ('B', shown(hostile['semicolon'])): ('Model A1', version, version, 'skipped', 'false', '3'),
        ('B', shown(hostile['newline'])): ('Model A1', version, version, 'skipped', 'false', '3'),
        ('B', shown(hostile['dots'])): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('B', cell(shown(hostile['formula']))): (html_model, version, version, 'skipped', 'false', '3'),
        ('B', shown(hostile['jinja'])): ('Model A1', '1.00', version, 'updated', 'false', '0'),
        ('B', '001:008'): ('Model A1', '1.00', '1.00', 'left alone', 'false', ''),
        ('C', 'C-1'): (shown(fake_model), '1.00', '1.00', 'failed', 'true', '1'),
    }
    check(sorted(rows) == sorted(expected), f'one report row per printer: {sorted(rows)}')
    for key, want in expected.items():
        row = rows.get(key, {})
        got = tuple(row.get(c) for c in ('model', 'before', 'after', 'outcome', 'update_mode',
                                         'status'))
        check(got == want, f'report row {key}: {got} != {want}')

    # Nothing ran: no marker, no file outside the work folders, no template evaluated.
    for name in ('dollar', 'semicolon', 'newline', 'jinja'):
        check(not os.path.exists(f'{m}-{name}'), f'the {name} serial ran')
    # Where a transcript named after the "../" serial would have gone.
    for base in (os.path.join(hosts_root, 'B', 'work', 'transcripts'), os.path.join(report_dir, 'B')):
        escaped = os.path.normpath(os.path.join(base, hostile['dots'] + '.jsonl'))
        check(not os.path.exists(escaped), f'a transcript left its folder: {escaped}')
    allowed = ('hosts/', 'controller/report/', 'tmp/', 'remote-tmp/')
    stray = [k for k, v in snapshot(work).items() if v != 'dir' and not k.startswith(allowed)
             and k not in ('inventory.ini', 'vars.json', 'ansible.cfg', 'first-run.log')]
    check(stray == [], f'files written outside the work folders: {stray}')
    for host in scenarios:
        for f in os.listdir(os.path.join(hosts_root, host)):
            check(f in ('scenario.json', 'work'), f'host {host}: {f} written beside the work folder')

    # The CSV: every cell quoted, formulas inert. The Markdown: no tag, link or image.
    with open(os.path.join(report_dir, 'report.csv'), newline='') as fh:
        raw = fh.read().splitlines()[1:]
    quoted = re.compile(r'^"(?:[^"]|"")*"(?:,"(?:[^"]|"")*")*$')
    check(raw and all(quoted.match(l) for l in raw), f'every CSV cell is quoted: {raw}')
    for key, row in rows.items():
        for column, value in row.items():
            check(value[:1] not in ('=', '+', '-', '@', '\t', '\r'),
                  f'CSV cell {key}/{column} starts a formula: {value!r}')
    with open(os.path.join(report_dir, 'report.md')) as fh:
        md = [l for l in fh.read().splitlines() if l.startswith('| ')]
    check(len(md) == 1 + len(expected), f'report.md: a header and one row per printer: {md}')
    body = '\n'.join(md[1:])
    for bad in ('<img', '<', '](', '[link]', 'http://', '{{'):
        check(bad not in body, f'report.md holds {bad!r} unescaped')
    check(any(l.startswith('| C | C\\-1 |') and '| failed |' in l for l in md),
          'report.md has C-1 failed')

    # Every printer's transcript is kept under its own name inside report_dir, and its exit
    # event says the row's outcome.
    names = set()
    for (host, who), want in expected.items():
        if want[3] == 'left alone':
            continue
        folder = os.path.join(report_dir, host)
        kept = os.listdir(folder) if os.path.isdir(folder) else []
        matching = []
        for name in kept:
            with open(os.path.join(folder, name)) as fh:
                last = json.loads(fh.read().splitlines()[-1])
            if last.get('outcome') == want[3]:
                matching.append(name)
        names.update((host, n) for n in kept)
        check(matching, f'{host}/{who}: a transcript ending in {want[3]}: {kept}')
    check(len(names) == sum(1 for w in expected.values() if w[3] != 'left alone'),
          f'one transcript per printer: {sorted(names)}')
    for root, _, files in os.walk(report_dir):
        check(os.path.realpath(root).startswith(os.path.realpath(report_dir)), f'{root} inside report_dir')
    check(os.path.exists(os.path.join(report_dir, 'A', 'AB_2E12.jsonl'))
          and os.path.exists(os.path.join(report_dir, 'A', 'AB_5F12.jsonl')),
          f'AB.12 and AB_12 keep their own transcripts: {os.listdir(os.path.join(report_dir, "A"))}')

    # The serial-less printer in update mode was finished through its place (among five
    # printers, nothing else names it), and holds the file's data.
    with open(os.path.join(report_dir, 'A', '@001-006.jsonl')) as fh:
        exit_event = json.loads(fh.read().splitlines()[-1])
    held = [p for p in exit_event.get('printers', []) if p.get('serial') == '']
    check(exit_event.get('outcome') == 'updated' and held
          and held[0].get('sha256') == info['sha256'] and held[0].get('status') == 'C0',
          f'the printer at 001:006 was finished: {exit_event}')

    # A's outdated printer holds exactly the file's data.
    with open(os.path.join(report_dir, 'A', 'A-OLD.jsonl')) as fh:
        exit_event = json.loads(fh.read().splitlines()[-1])
    held = {p['serial']: p for p in exit_event.get('printers', [])}.get('A-OLD', {})
    check(held.get('sha256') == info['sha256'] and held.get('received') == info['dataSize'],
          f'A-OLD holds the file data: {held} vs {info["sha256"]}/{info["dataSize"]}')

    # C's failure: the alert, the program's cause and next step from its JSON, and not the
    # cause line that the printer's model carries.
    with open(os.path.join(report_dir, 'C', 'C-1.jsonl')) as fh:
        exit_event = json.loads(fh.read().splitlines()[-1])
    cause, step = exit_event.get('cause'), exit_event.get('nextStep')
    message = rows.get(('C', 'C-1'), {}).get('message', '')
    check(cause and cause in message and step and step in message,
          f'C-1 message holds the cause "{cause}" and the next step "{step}": {message}')
    check(rows.get(('C', 'C-1'), {}).get('reason') == exit_event.get('causeCode'),
          'C-1 reason is the cause code')
    failure = re.search(r'^fatal: \[C\]: FAILED! => (\{.*\})$', run.stdout, re.M)
    failure_msg = json.loads(failure.group(1)).get('msg', '') if failure else ''
    check(cause and cause in failure_msg and 'update mode' in failure_msg,
          f'the failure message names the cause and update mode: {failure_msg}')
    check('FAKE' not in failure_msg and 'FAKE' not in message,
          f'no cause from the printer model: {failure_msg} / {message}')

    # 2. A second run on A, whose printers now run the file's version (a simulated printer
    # keeps nothing between runs, so its scenario says what the first run left them with).
    write_scenario('A', [dict(p, version=version, status='10') for p in scenarios['A']])
    run, found = play('second-run', '--limit', 'A')
    check(run.returncode == 0, f'second run on A exits 0, not {run.returncode}')
    check(found.get('A', {}).get('changed') == 0 and found['A'].get('failed') == 0,
          f'second run changes nothing on A: {found.get("A")}')
    rows = report_rows()
    check(rows.get(('A', 'A-OLD'), {}).get('outcome') == 'skipped', 'second run: A-OLD skipped')
    check(rows.get(('A', '001:006'), {}).get('outcome') == 'left alone',
          'second run: the serial-less printer in normal mode is left alone')

    # 3. Check mode, with A's printers as at first and B never run (no work folder), asked
    # with --allow-reinstall: nothing changes on any host or on the controller; flushutil
    # names the printers that would be updated.
    write_scenario('A', scenarios['A'])
    shutil.rmtree(os.path.join(hosts_root, 'B', 'work'))
    before = snapshot(work)
    run, found = play('check-mode', '--check', '--limit', 'A,B')
    after = snapshot(work)
    for log in ('first-run.log', 'second-run.log', 'check-mode.log'):
        before.pop(log, None), after.pop(log, None)
    changes = sorted(k for k in set(before) | set(after)
                     if before.get(k) != after.get(k) and not k.startswith(('tmp', 'remote-tmp')))
    check(run.returncode == 0, f'check mode exits 0, not {run.returncode}')
    check(changes == [], f'check mode changes nothing: {changes}')
    for serial in ('A-OLD', 'AB.12', 'AB_12', '001:006'):
        check(re.search(r'"would update ' + re.escape(serial) + r' \(', run.stdout) is not None,
              f'check mode names {serial} as a printer it would update')
    check(re.search(r'would update (A-NEW|\$)', run.stdout) is None,
          'check mode names no current printer')
    check(found.get('B', {}).get('changed') == 1 and found.get('A', {}).get('changed') == 1,
          f'check mode: A and B would change: {found}')
    for name in ('dollar', 'semicolon', 'newline', 'jinja'):
        check(not os.path.exists(f'{m}-{name}'), f'the {name} serial ran in check mode')

    run, found = play('check-reinstall', '--check', '--limit', 'A', '-e', 'flushutil_allow_reinstall=true')
    check(re.search(r'"would update A-NEW \(', run.stdout) is not None,
          'check mode with flushutil_allow_reinstall names A-NEW')

    print('PASS' if not failures else f'{len(failures)} check(s) failed; logs in {work}')
    return 0 if not failures else 1


if __name__ == '__main__':
    sys.exit(main())

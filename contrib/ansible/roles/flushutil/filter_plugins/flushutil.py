# Filters of the flushutil role: they turn flushutil's --json output and exit status into
# one report row per printer, and predict the --yes policy for check mode.
from __future__ import annotations

import json
import re


def _compare_part(a, b):
    if a.isdigit() and b.isdigit() and a.isascii() and b.isascii():
        x, y = int(a), int(b)
    else:
        x, y = a.encode('latin-1', 'replace'), b.encode('latin-1', 'replace')
    return (x > y) - (x < y)


def flushutil_version_cmp(a, b):
    """flushutil's version rule: -1, 0 or 1 as version a is older than, equal to or newer
    than b. Dot-separated parts, each pair compared as numbers when both are decimal
    digits, otherwise byte by byte; with the other parts equal, fewer parts is older."""
    pa, pb = str(a).split('.'), str(b).split('.')
    for x, y in zip(pa, pb):
        c = _compare_part(x, y)
        if c:
            return c
    return (len(pa) > len(pb)) - (len(pa) < len(pb))


def flushutil_file_name(serial):
    """A file name for a printer's transcript: its serial number, other bytes as '_'."""
    name = re.sub(r'[^A-Za-z0-9_-]', '_', str(serial))
    return name or '_'


def _row(printer, outcome, before, after, update_mode=False, status=None, message='',
         transcript=''):
    return {
        'serial': printer.get('serial') or '',
        'model': printer.get('model') or '',
        'device': printer.get('device') or '',
        'before': before or '',
        'after': after or '',
        'outcome': outcome,
        'update_mode': bool(update_mode),
        'status': status,
        'message': message,
        'transcript': transcript,
    }


def flushutil_prediction(printer, file_version, allow_reinstall=False, allow_older=False):
    """Check mode's row: whether flushutil --yes would update this printer."""
    c = flushutil_version_cmp(file_version, printer.get('version') or '')
    would = c > 0 or (c == 0 and bool(allow_reinstall)) or (c < 0 and bool(allow_older))
    if would:
        return _row(printer, 'would update', printer.get('version'), file_version)
    return _row(printer, 'would skip', printer.get('version'), printer.get('version'))


def flushutil_left_alone(printer):
    """The row of a matching printer that the role does not touch."""
    why = 'in flushutil_skip_serials' if printer.get('serial') else 'it has no serial number'
    return _row(printer, 'left alone', printer.get('version'), printer.get('version'),
                message=f"{printer.get('serial') or printer.get('device')}: left alone, {why}")


def _last_json(stdout):
    for line in reversed(str(stdout or '').splitlines()):
        line = line.strip()
        if line.startswith('{'):
            try:
                value = json.loads(line)
            except ValueError:
                return None
            return value if isinstance(value, dict) else None
    return None


def _sentence(text):
    text = text[:1].upper() + text[1:]
    return text if text.endswith(('.', '!', '?')) else text + '.'


def flushutil_outcome(result):
    """The row of one update run: a registered loop result of the update command."""
    printer = result.get('item') or {}
    serial = printer.get('serial') or ''
    rc = result.get('rc')
    out = _last_json(result.get('stdout'))
    stderr = [l for l in str(result.get('stderr') or '').splitlines() if l.strip()]
    transcript = flushutil_file_name(serial) + '.jsonl'
    if out is None or 'outcome' not in out:
        why = next((l for l in reversed(stderr) if l.startswith('flushutil')),
                   stderr[-1] if stderr else result.get('msg') or 'no output')
        return _row(printer, 'failed', printer.get('version'), printer.get('version'),
                    status=rc, message=f'{serial}: flushutil ended with status {rc}: {why}',
                    transcript=transcript)
    outcome = out['outcome']
    before = out.get('printerVersion') or printer.get('version')
    after = out.get('fileVersion') if outcome == 'updated' else before
    row = _row(dict(printer, model=out.get('model') or printer.get('model')), outcome,
               before, after, out.get('updateMode'), out.get('status', rc), '', transcript)
    if outcome == 'failed':
        alert = out.get('alert') or {}
        text = ' '.join(str(alert.get('text') or 'a stop alert').split())
        # flushutil's own stderr lines after the alert: the cause; its next step is given
        # below in the playbook's terms.
        causes = [l[len('flushutil: '):] for l in stderr
                  if l.startswith('flushutil: ') and ' '.join(l.split()) != 'flushutil: ' + text
                  and not l[len('flushutil: '):].lower().startswith('next step')]
        if row['update_mode']:
            step = ('Next step: the printer may be waiting in update mode; run the playbook '
                    'again on this host, and flushutil finishes the update')
        else:
            step = 'Next step: the printer was not changed; remove the cause and run the playbook again'
        row['message'] = ' '.join(_sentence(p) for p in [f'{serial}: {text}'] + causes + [step])
    elif outcome == 'quit':
        row['message'] = (f'{serial}: flushutil quit before the update was confirmed '
                          '(it was asked to stop); run the playbook again')
    return row


def flushutil_summary(row):
    """One readable line of a report row."""
    text = f"{row['serial']} ({row['model']}): {row['before']} -> {row['after']}, {row['outcome']}"
    if row['update_mode']:
        text += ', left in update mode'
    if row['message'] and row['outcome'] not in ('updated', 'skipped'):
        text += f" [{row['message']}]"
    return text


def flushutil_would_line(row):
    """Check mode's line on the controller: the host and printer that would be updated."""
    return f"{row['host']}: {row['serial']} ({row['model']}) {row['before']} -> {row['after']}"


def _csv_field(value):
    text = '' if value is None else str(value).lower() if isinstance(value, bool) else str(value)
    if any(c in text for c in ',"\r\n'):
        text = '"' + text.replace('"', '""') + '"'
    return text


def _md_field(value):
    text = '' if value is None else ('yes' if value else 'no') if isinstance(value, bool) else str(value)
    return ' '.join(text.split()).replace('|', '\\|')


REPORT_COLUMNS = ['host', 'serial', 'model', 'before', 'after', 'outcome', 'update_mode',
                  'status', 'message']


def flushutil_csv_line(row):
    return ','.join(_csv_field(row.get(c)) for c in REPORT_COLUMNS)


def flushutil_md_line(row):
    return '| ' + ' | '.join(_md_field(row.get(c)) for c in REPORT_COLUMNS) + ' |'


def flushutil_report_rows(hosts, hostvars):
    """Every host's rows, in inventory order, each with its host's name."""
    rows = []
    for host in hosts:
        for row in hostvars[host].get('flushutil_report') or []:
            rows.append(dict(row, host=host))
    return rows


class FilterModule:
    def filters(self):
        return {
            'flushutil_version_cmp': flushutil_version_cmp,
            'flushutil_file_name': flushutil_file_name,
            'flushutil_prediction': flushutil_prediction,
            'flushutil_left_alone': flushutil_left_alone,
            'flushutil_outcome': flushutil_outcome,
            'flushutil_summary': flushutil_summary,
            'flushutil_csv_line': flushutil_csv_line,
            'flushutil_md_line': flushutil_md_line,
            'flushutil_report_rows': flushutil_report_rows,
            'flushutil_would_line': flushutil_would_line,
        }

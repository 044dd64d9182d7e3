// The four columns of a record row, by kind, and the headings above them.

import type { ReactNode } from 'react';
import { RecordAvatar } from '../../components/RecordAvatar';
import { formatMoney } from '../../lib/format';
import type { WorkspaceRecord } from '../../lib/types';
import { recordCents, type RecordKind } from '../../lib/records';
import { billBalanceCents, estimatedTotal, stockLevel, stockText, textOf } from './recordRules';

export const columnHeadings: Record<Exclude<RecordKind, 'business'>, [string, string, string]> = {
  item: ['ITEM', 'TYPE / STOCK', 'PRICE / TAX'],
  supplier: ['SUPPLIER', 'CONTACT', 'PHONE'],
  quote: ['QUOTATION', 'CUSTOMER', 'TOTAL / STATUS'],
  bill: ['BILL # / SUPPLIER', 'DATES', 'TOTAL / BALANCE'],
  recurring: ['TEMPLATE / CUSTOMER', 'FREQUENCY', 'ESTIMATED TOTAL'],
  credit_note: ['CREDIT NOTE #', 'CUSTOMER / INVOICE', 'AMOUNT'],
};

function subtitle(record: WorkspaceRecord): string {
  for (const key of ['code', 'supplier_name', 'address', 'issued_on']) {
    const text = textOf(record, key);
    if (text) return text;
  }
  return '';
}

export function IdentityCell({ record, kind }: { record: WorkspaceRecord; kind: RecordKind }) {
  return (
    <div className="record-identity">
      {(kind === 'item' || kind === 'supplier') && <RecordAvatar image={textOf(record, 'image')} name={record.name} />}
      <div>
        <strong>{record.name}</strong>
        <small>{subtitle(record)}</small>
      </div>
    </div>
  );
}

function StockBadge({ record }: { record: WorkspaceRecord }) {
  const level = stockLevel(record);
  if (level === 'Out') return <span className="badge cancelled">Out of stock</span>;
  if (level === 'Low') return <span className="badge overdue">Low stock ({stockText(record)})</span>;
  if (level === 'In') return <span className="badge paid">{stockText(record)} in stock</span>;
  return null;
}

const billBadgeClass: Record<string, string> = { Paid: 'badge paid', Partial: 'badge partially-paid' };

function money(record: WorkspaceRecord, key: string): string {
  return formatMoney(recordCents(record[key]));
}

// Columns 2 and 3 of one row; `customerName` looks a customer up by id.
export function detailCells(kind: RecordKind, record: WorkspaceRecord, customerName: (id: string) => string | undefined): [ReactNode, ReactNode] {
  switch (kind) {
    case 'item':
      return [
        <>
          {textOf(record, 'item_type')} · {textOf(record, 'unit')}
          {textOf(record, 'item_type') === 'Product' && (
            <small>
              <StockBadge record={record} />
            </small>
          )}
        </>,
        <>
          {money(record, 'price')}
          <small>{textOf(record, 'tax')}% tax</small>
        </>,
      ];
    case 'supplier':
      return [textOf(record, 'email') || '—', textOf(record, 'phone') || '—'];
    case 'quote': {
      const total = typeof record.total === 'number' ? record.total : 0;
      return [
        customerName(textOf(record, 'customer_id')) ?? '',
        <>
          {formatMoney(total)}
          <small>{textOf(record, 'invoice_id') ? 'Converted to invoice' : 'Quotation draft'}</small>
        </>,
      ];
    }
    case 'bill': {
      const status = textOf(record, 'status') || 'Unpaid';
      return [
        <>
          Issued: {textOf(record, 'issued_on')}
          <br />
          Due: {textOf(record, 'due_on')}
        </>,
        <>
          <strong>{money(record, 'amount')}</strong>
          <br />
          <span className={billBadgeClass[status] ?? 'badge overdue'}>
            {status} · Bal: {formatMoney(billBalanceCents(record))}
          </span>
        </>,
      ];
    }
    case 'recurring':
      return [`${textOf(record, 'frequency')} · Next: ${textOf(record, 'due_on')}`, <strong>{estimatedTotal(record.lines)}</strong>];
    case 'credit_note': {
      const invoice = textOf(record, 'invoice_id');
      return [
        `${customerName(textOf(record, 'customer_id')) ?? 'Customer'}${invoice ? ` · Inv #${invoice}` : ''}`,
        <strong>{money(record, 'amount')}</strong>,
      ];
    }
    default:
      return ['', ''];
  }
}
